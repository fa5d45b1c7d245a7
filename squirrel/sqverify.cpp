/*
 * Checks a compiled function prototype before it can run, returning false at the first thing that
 * does not fit. sq_verify_proto checks the header first: parameter and stack counts, literal
 * types, and default parameters and outer variables against the enclosing prototype. LocalsFit
 * then checks the debug entries for locals, and Verifier checks each instruction's operands as
 * registers, literal indexes or jump targets. Nested prototypes are then checked recursively, with
 * this prototype as their parent.
 */
#include "squirrel/sqverify.h"

namespace {

// The largest _stacksize sq_verify_proto accepts.
constexpr SQInteger kMaxStackSize = 256;

class Verifier {
 public:
  explicit Verifier(const SQFunctionProto* p)
      : p_(p),
        stack_(p->_stacksize),
        nlit_(static_cast<SQInteger>(p->_literals.size())),
        ninst_(static_cast<SQInteger>(p->_instructions.size())) {}

  bool Run() {
    // An empty body, or one whose last instruction could fall through past the end, is refused.
    if (ninst_ == 0) return false;
    const unsigned last = p_->_instructions.back().op;
    if (last != _OP_RETURN && last != _OP_JMP && last != _OP_THROW) return false;
    for (SQInteger i = 0; i < ninst_; i++) {
      if (!Check(i, p_->_instructions[static_cast<size_t>(i)])) return false;
    }
    return true;
  }

 private:
  bool R(SQInteger r) const { return r >= 0 && r < stack_; }
  bool K(SQInteger k) const { return k >= 0 && k < nlit_; }
  // Offsets are 64-bit so that an operand's adjustment (POSTFOREACH's `- 1`) cannot wrap.
  bool J(SQInteger at, int64_t off) const {
    // The target counts from the next instruction: at 5 with offset -6 gives 0, which is accepted;
    // offset -7 gives -1, which is refused.
    const int64_t target = static_cast<int64_t>(at) + 1 + off;
    return target >= 0 && target < ninst_;
  }
  bool RK(bool literal, SQInteger x) const { return literal ? K(x) : R(x); }

  bool Check(SQInteger at, const SQInstruction& in) const {
    const SQInteger a0 = in._arg0, a1 = in._arg1, a2 = in._arg2, a3 = in._arg3;
    switch (in.op) {
      case _OP_LINE:
        return true;
      case _OP_LOAD:
        return R(a0) && K(a1);
      case _OP_LOADINT:
      case _OP_LOADFLOAT:
      case _OP_LOADROOTTABLE:
      case _OP_LOADBOOL:
      case _OP_VARGC:
      case _OP_NEWTABLE:
      case _OP_NEWARRAY:
      case _OP_THROW:
        return R(a0);
      case _OP_DLOAD:
        return R(a0) && K(a1) && R(a2) && K(a3);
      case _OP_TAILCALL:
      case _OP_CALL:
        // The arguments run from register a2 for a3 slots; with a stack of 10, a2 = 8 and a3 = 2
        // passes (slots 8 and 9), while a3 = 3 fails.
        return R(a0) && R(a1) && R(a2) && a2 + a3 <= stack_;
      case _OP_PREPCALL:
        return R(a0) && R(a1) && R(a2) && R(a3);
      case _OP_PREPCALLK:
        return R(a0) && K(a1) && R(a2) && R(a3);
      case _OP_GETK:
        return R(a0) && K(a1) && R(a2);
      case _OP_MOVE:
      case _OP_GETPARENT:
      case _OP_INCL:
      case _OP_PINCL:
      case _OP_NEG:
      case _OP_NOT:
      case _OP_BWNOT:
      case _OP_CLONE:
      case _OP_TYPEOF:
      case _OP_GETVARGV:
      case _OP_RESUME:
        return R(a0) && R(a1);
      case _OP_NEWSLOT:
      case _OP_SET:
      case _OP_DMOVE:
        return R(a0) && R(a1) && R(a2) && R(a3);
      case _OP_DELETE:
      case _OP_GET:
      case _OP_ARITH:
      case _OP_BITW:
      case _OP_COMPARITHL:
      case _OP_INC:
      case _OP_PINC:
      case _OP_CMP:
      case _OP_EXISTS:
      case _OP_INSTANCEOF:
      case _OP_DELEGATE:
        return R(a0) && R(a1) && R(a2);
      case _OP_EQ:
      case _OP_NE:
        // A nonzero a3 marks a1 as a literal index rather than a register.
        return R(a0) && R(a2) && RK(a3 != 0, a1);
      case _OP_RETURN:
      case _OP_YIELD:
        // An a0 of MAX_FUNC_STACKSIZE means no value is returned, so a1 goes unchecked.
        return a0 == MAX_FUNC_STACKSIZE || R(a1);
      case _OP_LOADNULLS:
        // The count may be as large as the operand holds: compare it with the room left
        // instead of adding it to the first register.
        return a1 >= 0 && R(a0) && a1 <= stack_ - a0;
      case _OP_JMP:
        return J(at, a1);
      case _OP_JNZ:
      case _OP_JZ:
        return R(a0) && J(at, a1);
      case _OP_LOADFREEVAR:
        return R(a0) && a1 >= 0 && a1 < static_cast<SQInteger>(p_->_outervalues.size());
      case _OP_APPENDARRAY:
        return R(a0) && RK(a3 != 0, a1);
      case _OP_COMPARITH:
        // a1 packs two registers, one in its high 16 bits and one in its low 16 bits: 0x00030005
        // names registers 3 and 5.
        return R(a0) && R((static_cast<uint32_t>(a1) >> 16) & 0xFFFF) && R(a1 & 0xFFFF) && R(a2);
      case _OP_AND:
      case _OP_OR:
        return R(a0) && R(a2) && J(at, a1);
      case _OP_CLOSURE:
        return R(a0) && a1 >= 0 && a1 < static_cast<SQInteger>(p_->_functions.size());
      case _OP_FOREACH:
        // Besides the jump, register a2 + 2 must exist, and at least two instructions must follow
        // this one.
        return R(a0) && R(a2 + 2) && J(at, a1) && at + 2 < ninst_;
      case _OP_POSTFOREACH:
        // The jump target is checked with the operand reduced by one.
        return R(a0) && R(a2 + 2) && J(at, static_cast<int64_t>(a1) - 1);
      case _OP_PUSHTRAP:
        return R(a0) && J(at, a1);
      case _OP_POPTRAP:
        return true;
      case _OP_CLASS:
        // An a1 of -1 means no base class, and an a2 of MAX_FUNC_STACKSIZE means no attributes.
        return R(a0) && (a1 == -1 || R(a1)) && (a2 == MAX_FUNC_STACKSIZE || R(a2));
      case _OP_NEWSLOTA:
        // With the attributes flag set in a0, register a2 - 1 is read as well and must exist.
        return R(a1) && R(a2) && R(a3) && (!(a0 & NEW_SLOT_ATTRIBUTES_FLAG) || R(a2 - 1));
      default:
        // Opcodes not listed are refused.
        return false;
    }
  }

  const SQFunctionProto* p_;
  SQInteger stack_;
  SQInteger nlit_;
  SQInteger ninst_;
};

// The debugger reads a local's register and shows its name, so each entry must name a string
// and a register of the function, and cover a run of its instructions: empty (first = last + 1)
// when the scope closed before any instruction of its own.
bool LocalsFit(const SQFunctionProto* p) {
  const int64_t ninst = static_cast<int64_t>(p->_instructions.size());
  for (const SQLocalVarInfo& lv : p->_localvarinfos) {
    // These are 64-bit so that last + 1 cannot overflow; first 3 with last 2 is an accepted empty
    // scope, while first 4 with last 2 is refused.
    const int64_t first = lv._start_op, last = lv._end_op;
    if (sq_type(lv._name) != OT_STRING ||
        lv._pos >= static_cast<SQUnsignedInteger>(p->_stacksize) || last >= ninst ||
        first > last + 1) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool sq_verify_proto(const SQFunctionProto* proto, const SQFunctionProto* parent) {
  const SQInteger nparams = static_cast<SQInteger>(proto->_parameters.size());
  // There must be at least one parameter, and the stack must hold every parameter without
  // exceeding kMaxStackSize.
  if (nparams < 1 || proto->_stacksize < nparams || proto->_stacksize > kMaxStackSize) return false;
  // Defaults may cover at most the parameters after the first.
  if (static_cast<SQInteger>(proto->_defaultparams.size()) > nparams - 1) return false;
  // A prototype with no parent has no frame to capture outer values or defaults from.
  if (!parent && (!proto->_outervalues.empty() || !proto->_defaultparams.empty())) return false;
  for (const SQObjectPtr& lit : proto->_literals) {
    const SQObjectType t = sq_type(lit);
    if (t != OT_STRING && t != OT_INTEGER && t != OT_FLOAT && t != OT_NULL) return false;
  }
  if (parent) {
    for (SQInteger pos : proto->_defaultparams) {
      // CLOSURE_OP copies each default from this register of the enclosing frame.
      if (pos < 0 || pos >= parent->_stacksize) return false;
    }
    for (const SQOuterVar& o : proto->_outervalues) {
      if (sq_type(o._name) != OT_STRING) return false;
      switch (o._type) {
        case otLOCAL:
          // A local source is a register of the parent, an outer source is an index into the
          // parent's outer values, and a symbol source is a name.
          if (sq_type(o._src) != OT_INTEGER || _integer(o._src) < 0 ||
              _integer(o._src) >= parent->_stacksize) {
            return false;
          }
          break;
        case otOUTER:
          if (sq_type(o._src) != OT_INTEGER || _integer(o._src) < 0 ||
              _integer(o._src) >= static_cast<SQInteger>(parent->_outervalues.size())) {
            return false;
          }
          break;
        case otSYMBOL:
          if (sq_type(o._src) != OT_STRING) return false;
          break;
        default:
          return false;
      }
    }
  }
  if (!LocalsFit(proto) || !Verifier(proto).Run()) return false;
  for (const SQObjectPtr& f : proto->_functions) {
    // Each nested prototype is checked with this one as its parent, so recursion follows the
    // nesting depth.
    if (sq_type(f) != OT_FUNCPROTO || !sq_verify_proto(_funcproto(f), proto)) return false;
  }
  return true;
}

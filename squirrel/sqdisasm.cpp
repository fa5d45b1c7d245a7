/*
 * Renders a compiled function prototype as readable text. The header gives its name, source and
 * flags, followed by its literal, parameter, default, outer-variable, local-variable and line
 * tables. Each instruction then gets one line, and each nested function follows in turn.
 * sq_disassemble starts the recursion at path "main", and every level appends to one shared output
 * string. Children are named by their index, so the first child of the second nested function is
 * "main.1.0". Value formats any constant, and Append performs bounded printf-style appends.
 */
#include "squirrel/sqdisasm.h"

#include "platform/os/utf8.h"
#include "squirrel/sqstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by opcode number, so the order must match the opcode numbering. An opcode at or past
// kOpcodeCount prints as "?".
const char* const kOpNames[kOpcodeCount] = {
    "LINE",        "LOAD",          "LOADINT",    "LOADFLOAT",
    "DLOAD",       "TAILCALL",      "CALL",       "PREPCALL",
    "PREPCALLK",   "GETK",          "MOVE",       "NEWSLOT",
    "DELETE",      "SET",           "GET",        "EQ",
    "NE",          "ARITH",         "BITW",       "RETURN",
    "LOADNULLS",   "LOADROOTTABLE", "LOADBOOL",   "DMOVE",
    "JMP",         "JNZ",           "JZ",         "LOADFREEVAR",
    "VARGC",       "GETVARGV",      "NEWTABLE",   "NEWARRAY",
    "APPENDARRAY", "GETPARENT",     "COMPARITH",  "COMPARITHL",
    "INC",         "INCL",          "PINC",       "PINCL",
    "CMP",         "EXISTS",        "INSTANCEOF", "AND",
    "OR",          "NEG",           "NOT",        "BWNOT",
    "CLOSURE",     "YIELD",         "RESUME",     "FOREACH",
    "POSTFOREACH", "DELEGATE",      "CLONE",      "TYPEOF",
    "PUSHTRAP",    "POPTRAP",       "THROW",      "CLASS",
    "NEWSLOTA"};

std::string Value(const SQObject& o) {
  char buf[64];
  switch (sq_type(o)) {
    // Strings are converted from UTF-16 to UTF-8 and wrapped in quotes without escaping. Floats
    // use %.9g, enough digits to read a 32-bit float back exactly. Other types print only their
    // type name.
    case OT_STRING: {
      std::string quoted = "\"";
      quoted += platform::os::utf16ToUtf8(_string(o)->view());
      quoted += '"';
      return quoted;
    }
    case OT_INTEGER:
      snprintf(buf, sizeof(buf), "%d", _integer(o));
      return buf;
    case OT_FLOAT:
      snprintf(buf, sizeof(buf), "%.9g", static_cast<double>(_float(o)));
      return buf;
    case OT_NULL:
      return "null";
    default:
      return sq_typename(sq_type(o));
  }
}

void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* fmt, ...) {
  // Each call adds at most 511 characters; longer output is cut short by vsnprintf.
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  out += buf;
}

void Disassemble(const SQFunctionProto* f, const std::string& path, std::string& out) {
  Append(out, "function %s %s\n", path.c_str(), Value(f->_name).c_str());
  Append(out, "  source %s stacksize %d generator %d varparams %d\n", Value(f->_sourcename).c_str(),
         f->_stacksize, f->_bgenerator ? 1 : 0, f->_varparams ? 1 : 0);
  for (size_t i = 0; i < f->_literals.size(); i++) {
    Append(out, "  literal %zu %s\n", i, Value(f->_literals[i]).c_str());
  }
  for (size_t i = 0; i < f->_parameters.size(); i++) {
    Append(out, "  param %zu %s\n", i, Value(f->_parameters[i]).c_str());
  }
  for (SQInteger pos : f->_defaultparams) Append(out, "  default %d\n", pos);
  for (const SQOuterVar& o : f->_outervalues) {
    Append(out, "  outer %d %s %s\n", static_cast<int>(o._type), Value(o._src).c_str(),
           Value(o._name).c_str());
  }
  for (const SQLocalVarInfo& l : f->_localvarinfos) {
    Append(out, "  local %s pos %u ops %u-%u\n", Value(l._name).c_str(), l._pos, l._start_op,
           l._end_op);
  }
  for (const SQLineInfo& l : f->_lineinfos) Append(out, "  line %d at %d\n", l._line, l._op);
  for (size_t i = 0; i < f->_instructions.size(); i++) {
    const SQInstruction& in = f->_instructions[i];
    const char* name = in.op < kOpcodeCount ? kOpNames[in.op] : "?";
    Append(out, "  [%03zu] %-13s %3d %6d %3d %3d", i, name, in._arg0, in._arg1, in._arg2, in._arg3);
    // Marks opcodes whose arg1 indexes the literal table; EQ, NE and APPENDARRAY qualify only when
    // arg3 is nonzero. The literal is printed only after a bounds check, so an out-of-range index
    // just prints nothing extra.
    const bool lit1 =
        in.op == _OP_LOAD || in.op == _OP_DLOAD || in.op == _OP_GETK || in.op == _OP_PREPCALLK ||
        ((in.op == _OP_EQ || in.op == _OP_NE || in.op == _OP_APPENDARRAY) && in._arg3);
    if (lit1 && in._arg1 >= 0 && static_cast<size_t>(in._arg1) < f->_literals.size()) {
      Append(out, "  ; %s", Value(f->_literals[static_cast<size_t>(in._arg1)]).c_str());
    }
    if (in.op == _OP_LOADFLOAT) {
      // LOADFLOAT keeps the float's bits in arg1, and memcpy reads them back as a float.
      float fl;
      memcpy(&fl, &in._arg1, sizeof(fl));
      Append(out, "  ; %.9g", static_cast<double>(fl));
    }
    out += "\n";
  }
  for (size_t i = 0; i < f->_functions.size(); i++) {
    // Children extend the parent's path with their index, so the first nested function of "main"
    // prints as "main.0".
    Disassemble(_funcproto(f->_functions[i]), path + "." + std::to_string(i), out);
  }
}

}  // namespace

std::string sq_disassemble(const SQFunctionProto* proto) {
  std::string out;
  Disassemble(proto, "main", out);
  return out;
}

// Recursive-descent compiler for Squirrel 2.2. Expressions leave their value in a register
// (the top of the target stack); `_exst._deref` tells whether the last expression can be
// assigned to: a local (its register), a field (object and key on the target stack) or
// nothing.
#include "squirrel/sqcompiler.h"

#include "platform/os/utf8.h"
#include "squirrel/sqfuncstate.h"
#include "squirrel/sqlexer.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

#include <cstring>

namespace {

// _deref values other than a register: DEREF_NO_DEREF for a plain value that cannot be assigned,
// DEREF_FIELD for a field whose object and key registers are the top two targets. A value of 0 or
// more is the register of a local, an outer variable or a constant.
constexpr SQInteger DEREF_NO_DEREF = -1;
constexpr SQInteger DEREF_FIELD = -2;
// Deepest nesting of statements and sub-expressions accepted, so that hostile or generated
// text cannot exhaust the native stack of the recursive parser.
constexpr SQInteger kMaxSourceNesting = 300;

// What the last parsed expression left behind; Expression, InvokeExp and the prefix parsers save
// and restore it around sub-expressions so inner results do not leak into the caller.
struct ExpState {
  SQInteger _deref = DEREF_NO_DEREF;
  // Set for outer variables and named constants, so assigning to them or creating a slot through
  // them is an error.
  bool _freevar = false;
  // Set while parsing the target of class, delete or prefix ++/--, so NeedGet leaves the last
  // field unread.
  bool _class_or_delete = false;
  bool _funcarg = false;
};

// Thrown by Error and caught by Compile, which turns it into the SQCompileError result.
struct CompileFailure {};

class SQCompiler {
 public:
  SQCompiler(SQVM* v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename, bool lineinfo)
      : _ss(v->_ss), _lex(rg, up, [this](const std::string& m) { Error(m); }), _lineinfo(lineinfo) {
    _sourcename = SQObjectPtr(SQString::Create(_ss, sourcename));
  }

  bool Compile(SQObjectPtr& o, SQCompileError& err) {
    try {
      // The outermost function is named main and takes only this; nested functions get child
      // states from CreateFunction.
      SQFuncState funcstate(_ss, nullptr, [this](const std::string& m) { Error(m); });
      funcstate._name = sq_str(_ss, "main");
      _fs = &funcstate;
      _fs->AddParameter(_fs->CreateString(u"this"));
      _fs->_sourcename = _sourcename;
      // Remembered so the top-level locals are dropped before the final return.
      const SQInteger stacksize = _fs->GetStackSize();
      Lex();
      // A token of 0 marks the end of the input.
      while (_token > 0) {
        Statement();
        ScriptStatementEnd();
      }
      CleanStack(stacksize);
      _fs->AddLineInfos(_lex._currentline, _lineinfo, true);
      // The implicit return at the end of the script uses 0xFF in place of a value register, as a
      // bare return statement does.
      _fs->AddInstruction(_OP_RETURN, 0xFF);
      _fs->SetStackSize(0);
      o = SQObjectPtr(_fs->BuildProto());
      return true;
    } catch (const CompileFailure&) {
      err = _error;
      return false;
    }
  }

 private:
  // Counts one level of parser recursion for as long as it lives; one level past
  // kMaxSourceNesting is a compile error. Every recursive path of the parser passes through
  // one of these.
  class NestingGuard {
   public:
    // The check comes before the increment, so with _nesting at 300 the next guard fails; its
    // constructor then throws, so no destructor runs and nothing is decremented for it, while the
    // guards already built restore _nesting during unwinding.
    explicit NestingGuard(SQCompiler& c) : depth_(c._nesting) {
      if (depth_ >= kMaxSourceNesting) c.Error("expression too deeply nested");
      depth_++;
    }
    ~NestingGuard() { depth_--; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    SQInteger& depth_;
  };

  [[noreturn]] void Error(const std::string& msg) {
    // Records the message with the lexer's current line and column, then unwinds the whole parse.
    _error = {msg, _lex._currentline, _lex._currentcolumn};
    throw CompileFailure();
  }

  void Lex() {
    _token = _lex.Lex();
    // Every token read is counted; ScriptStatementEnd compares the count with _ifsemicolon.
    _ntokens++;
  }

  ExpState PushExpState() {
    // Hands back the caller's state and starts a fresh one; callers put the saved state back
    // themselves.
    ExpState old = _exst;
    _exst = ExpState();
    return old;
  }

  SQObjectPtr Expect(SQInteger tok) {
    if (_token != tok) {
      // Where a name is expected, the constructor keyword is taken as one, its value read from the
      // lexer's string like an identifier's.
      if (_token == TK_CONSTRUCTOR && tok == TK_IDENTIFIER) {
        // `constructor` is accepted where a name is expected.
      } else {
        // Tokens above 255 are keyword and literal tokens named in the message; lower values are
        // single characters.
        if (tok > 255) {
          const char* name;
          switch (tok) {
            case TK_IDENTIFIER:
              name = "IDENTIFIER";
              break;
            case TK_STRING_LITERAL:
              name = "STRING_LITERAL";
              break;
            case TK_INTEGER:
              name = "INTEGER";
              break;
            case TK_FLOAT:
              name = "FLOAT";
              break;
            default:
              name = SQLexer::Tok2Str(tok);
              break;
          }
          Error(std::string("expected '") + (name ? name : "?") + "'");
        }
        // Reached only for single-character tokens, since Error never returns.
        Error(std::string("expected '") + static_cast<char>(tok) + "'");
      }
    }
    SQObjectPtr ret;
    // Only names, strings and numbers yield a value; for every other token the result is null.
    switch (tok) {
      case TK_IDENTIFIER:
      case TK_STRING_LITERAL:
        ret = _fs->CreateString(_lex._svalue);
        break;
      case TK_INTEGER:
        ret = _lex._nvalue;
        break;
      case TK_FLOAT:
        ret = _lex._fvalue;
        break;
    }
    Lex();
    return ret;
  }

  bool IsEndOfStatement() const {
    // A newline before the current token ends a statement, as do end of input, a closing brace and
    // a semicolon; neither the brace nor the semicolon is consumed here.
    return _lex._prevtoken == '\n' || _token == 0 || _token == '}' || _token == ';';
  }

  void OptionalSemicolon() {
    if (_token == ';') {
      Lex();
      return;
    }
    // Anything else on the same line after a statement is an error.
    if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
  }

  // What follows a statement at the top level of a script: a ';' or the end of the line, unless
  // the statement ended with '}' or took a ';' of its own. There (unlike inside a block) the ';'
  // an `if` takes does not end the line, so `if (a) b; c` on one line is an error.
  void ScriptStatementEnd() {
    // IfStatement stores _ntokens in _ifsemicolon when its branch ended with ';', and no token is
    // read before this check: in `if (a) b; c` tooksemicolon stays false, so OptionalSemicolon
    // meets c on the same line and fails.
    const bool tooksemicolon = _lex._prevtoken == ';' && _ifsemicolon != _ntokens;
    if (_lex._prevtoken != '}' && !tooksemicolon) OptionalSemicolon();
  }

  void CleanStack(SQInteger stacksize) {
    // Drops every register above stacksize, including locals declared inside the construct.
    if (_fs->GetStackSize() != stacksize) _fs->SetStackSize(stacksize);
  }

  void Statements() {
    // case and default also end a run of statements, so a switch body is parsed as several runs.
    while (_token != '}' && _token != TK_DEFAULT && _token != TK_CASE) {
      Statement();
      // Statements ending in } or ; need no separator; others need a newline or a ;.
      if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
  }

  void Statement() {
    NestingGuard nested(*this);
    // Line info is recorded before each statement.
    _fs->AddLineInfos(_lex._currentline, _lineinfo);
    switch (_token) {
      case ';':
        Lex();
        break;
      case TK_IF:
        IfStatement();
        break;
      case TK_WHILE:
        WhileStatement();
        break;
      case TK_DO:
        DoWhileStatement();
        break;
      case TK_FOR:
        ForStatement();
        break;
      case TK_FOREACH:
        ForEachStatement();
        break;
      case TK_SWITCH:
        SwitchStatement();
        break;
      case TK_LOCAL:
        LocalDeclStatement();
        break;
      case TK_RETURN:
      case TK_YIELD: {
        SQOpcode op;
        if (_token == TK_RETURN) {
          op = _OP_RETURN;
        } else {
          op = _OP_YIELD;
          // Any yield makes the enclosing function a generator.
          _fs->_bgenerator = true;
        }
        Lex();
        if (!IsEndOfStatement()) {
          // The returned expression starts one past the current last instruction; that position
          // goes into _returnexp, which is -1 for a bare return.
          const SQInteger retexp = _fs->GetCurrentPos() + 1;
          CommaExpr();
          // A return from inside try blocks first pops every trap open in this function; yield
          // leaves them open.
          if (op == _OP_RETURN && _fs->_traps > 0) _fs->AddInstruction(_OP_POPTRAP, _fs->_traps, 0);
          _fs->_returnexp = retexp;
          _fs->AddInstruction(op, 1, _fs->PopTarget());
        } else {
          if (op == _OP_RETURN && _fs->_traps > 0) _fs->AddInstruction(_OP_POPTRAP, _fs->_traps, 0);
          _fs->_returnexp = -1;
          _fs->AddInstruction(op, 0xFF);
        }
        break;
      }
      case TK_BREAK:
        JumpOutOfLoop(_fs->_breaktargets, _fs->_unresolvedbreaks,
                      "'break' has to be in a loop block");
        break;
      case TK_CONTINUE:
        JumpOutOfLoop(_fs->_continuetargets, _fs->_unresolvedcontinues,
                      "'continue' has to be in a loop block");
        break;
      case TK_FUNCTION:
        FunctionStatement();
        break;
      case TK_CLASS:
        ClassStatement();
        break;
      case TK_ENUM:
        EnumStatement();
        break;
      case '{': {
        // A block restores the stack size at its closing brace, so its locals go out of scope
        // there.
        const SQInteger stacksize = _fs->GetStackSize();
        Lex();
        Statements();
        Expect('}');
        _fs->SetStackSize(stacksize);
        break;
      }
      case TK_TRY:
        TryCatchStatement();
        break;
      case TK_THROW:
        Lex();
        CommaExpr();
        _fs->AddInstruction(_OP_THROW, _fs->PopTarget());
        break;
      case TK_CONST: {
        // const takes a name and a scalar literal and stores them in the shared state's constant
        // table during compilation; no instruction is emitted.
        Lex();
        SQObjectPtr id = Expect(TK_IDENTIFIER);
        Expect('=');
        SQObjectPtr val = ExpectScalar();
        OptionalSemicolon();
        _table(_ss->_consts)->NewSlot(id, val);
        break;
      }
      default:
        // An expression statement: its value is computed and its register released.
        CommaExpr();
        _fs->PopTarget();
        break;
    }
    _fs->SnoozeOpt();
  }

  // break and continue: pop the traps opened inside the loop, then a jump whose target the
  // loop fills in when it ends.
  void JumpOutOfLoop(const std::vector<SQInteger>& targets, std::vector<SQInteger>& unresolved,
                     const char* outsideLoop) {
    // targets.back() counts the try blocks opened inside the innermost loop or switch; a jump out
    // of them first pops that many traps.
    if (targets.empty()) Error(outsideLoop);
    if (targets.back() > 0) _fs->AddInstruction(_OP_POPTRAP, targets.back(), 0);
    // The offset is a placeholder until EndBreakableBlock or ResolveBreaks rewrites it from the
    // position recorded next.
    _fs->AddInstruction(_OP_JMP, 0, -1234);
    unresolved.push_back(_fs->GetCurrentPos());
    Lex();
  }

  void EmitDerefOp(SQOpcode op) {
    // Pops value, key and object in the reverse of their push order, then writes the result into a
    // fresh target.
    const SQInteger val = _fs->PopTarget();
    const SQInteger key = _fs->PopTarget();
    const SQInteger src = _fs->PopTarget();
    _fs->AddInstruction(op, _fs->PushTarget(), src, key, val);
  }

  void Emit2ArgsOP(SQOpcode op, SQInteger p3 = 0) {
    const SQInteger p2 = _fs->PopTarget();
    const SQInteger p1 = _fs->PopTarget();
    _fs->AddInstruction(op, _fs->PushTarget(), p1, p2, p3);
  }

  static SQInteger ArithOpOfToken(SQInteger tok) {
    switch (tok) {
      case TK_MINUSEQ:
        return '-';
      case TK_PLUSEQ:
        return '+';
      case TK_MULEQ:
        return '*';
      case TK_DIVEQ:
        return '/';
      case TK_MODEQ:
        return '%';
      default:
        return 0;
    }
  }

  // For a field, object and value registers share one operand: object 3 and value 5 give (3 << 16)
  // | 5 = 196613, with key and operator in the other two. For a local the destination is the
  // local's own register, lying under the value.
  void EmitCompoundArith(SQInteger tok, bool deref) {
    const SQInteger oper = ArithOpOfToken(tok);
    if (deref) {
      const SQInteger val = _fs->PopTarget();
      const SQInteger key = _fs->PopTarget();
      const SQInteger src = _fs->PopTarget();
      _fs->AddInstruction(_OP_COMPARITH, _fs->PushTarget(), (src << 16) | val, key, oper);
    } else {
      const SQInteger src = _fs->PopTarget();
      const SQInteger dst = _fs->PopTarget();
      _fs->AddInstruction(_OP_COMPARITHL, _fs->PushTarget(), dst, src, oper);
    }
  }

  // `a, b, c`: each value replaces the one before; the last is the result.
  void CommaExpr() {
    Expression();
    while (_token == ',') {
      // Each earlier value's register is released before the next expression is parsed.
      _fs->PopTarget();
      Lex();
      Expression();
    }
  }

  ExpState Expression(bool funcarg = false) {
    // The caller's state is saved here and put back before returning; the returned state describes
    // this expression alone.
    ExpState saved = PushExpState();
    // Only recorded here; Expression itself does not read it.
    _exst._funcarg = funcarg;
    LogicalOrExp();
    switch (_token) {
      case '=':
      case TK_NEWSLOT:
      case TK_MINUSEQ:
      case TK_PLUSEQ:
      case TK_MULEQ:
      case TK_DIVEQ:
      case TK_MODEQ: {
        const SQInteger op = _token;
        // The left side's deref and free-variable flags are taken before the right side replaces
        // _exst.
        const SQInteger ds = _exst._deref;
        const bool freevar = _exst._freevar;
        if (ds == DEREF_NO_DEREF) Error("can't assign expression");
        NestingGuard nested(*this);  // `a = b = c`: the right side nests
        Lex();
        Expression();
        switch (op) {
          case TK_NEWSLOT:
            if (freevar) Error("free variables cannot be modified");
            if (ds == DEREF_FIELD) {
              EmitDerefOp(_OP_NEWSLOT);
            } else {
              // <- needs a field; locals are created only with local.
              Error("can't 'create' a local slot");
            }
            break;
          case '=':
            if (freevar) Error("free variables cannot be modified");
            if (ds == DEREF_FIELD) {
              EmitDerefOp(_OP_SET);
            } else {
              // A local assignment moves the value into the local's register, which stays on the
              // target stack as the result.
              const SQInteger src = _fs->PopTarget();
              const SQInteger dst = _fs->TopTarget();
              _fs->AddInstruction(_OP_MOVE, dst, src);
            }
            break;
          default:
            EmitCompoundArith(op, ds == DEREF_FIELD);
            break;
        }
        break;
      }
      case '?': {
        NestingGuard nested(*this);  // `a ? b : c ? d : e`: both branches nest
        Lex();
        // The condition's register is released; JZ's offset is filled in once the first branch's
        // length is known.
        _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
        const SQInteger jzpos = _fs->GetCurrentPos();
        // Both branches are moved into this one register so the result has a single location.
        const SQInteger trg = _fs->PushTarget();
        Expression();
        const SQInteger first_exp = _fs->PopTarget();
        if (trg != first_exp) _fs->AddInstruction(_OP_MOVE, trg, first_exp);
        const SQInteger endfirstexp = _fs->GetCurrentPos();
        _fs->AddInstruction(_OP_JMP, 0, 0);
        Expect(':');
        const SQInteger jmppos = _fs->GetCurrentPos();
        Expression();
        const SQInteger second_exp = _fs->PopTarget();
        if (trg != second_exp) _fs->AddInstruction(_OP_MOVE, trg, second_exp);
        // The JMP after the first branch skips the second branch.
        _fs->SetIntructionParam(jmppos, 1, _fs->GetCurrentPos() - jmppos);
        // The offset skips the first branch and its closing JMP: with JZ at 10 and the branch
        // ending at 14 it is 14 - 10 + 1 = 5.
        _fs->SetIntructionParam(jzpos, 1, endfirstexp - jzpos + 1);
        _fs->SnoozeOpt();
        break;
      }
    }
    ExpState result = _exst;
    _exst = saved;
    return result;
  }

  // Runs a sub-expression parser with a fresh expression state.
  void InvokeExp(void (SQCompiler::*f)()) {
    ExpState saved = PushExpState();
    (this->*f)();
    _exst = saved;
  }

  void BinExp(SQOpcode op, void (SQCompiler::*f)(), SQInteger op3 = 0) {
    Lex();
    InvokeExp(f);
    // The right operand is popped first, so the instruction gets the right side's register before
    // the left's: for a - b the operands are b's, then a's.
    const SQInteger op1 = _fs->PopTarget();
    const SQInteger op2 = _fs->PopTarget();
    _fs->AddInstruction(op, _fs->PushTarget(), op1, op2, op3);
    _exst._deref = DEREF_NO_DEREF;  // `t & x <- 1`: an operator's result is not a field
  }

  // `a || b || c` parses as `a || (b || c)`: each operator nests one level.
  void ShortCircuit(SQOpcode op, void (SQCompiler::*f)()) {
    // The left value is moved into a result register, the operator's jump operand is patched to
    // skip the right side, and the right side is then evaluated into the same register.
    NestingGuard nested(*this);
    const SQInteger first_exp = _fs->PopTarget();
    const SQInteger trg = _fs->PushTarget();
    _fs->AddInstruction(op, trg, 0, first_exp, 0);
    const SQInteger jpos = _fs->GetCurrentPos();
    if (trg != first_exp) _fs->AddInstruction(_OP_MOVE, trg, first_exp);
    Lex();
    InvokeExp(f);
    _fs->SnoozeOpt();
    const SQInteger second_exp = _fs->PopTarget();
    if (trg != second_exp) _fs->AddInstruction(_OP_MOVE, trg, second_exp);
    _fs->SnoozeOpt();
    // The jump distance covers everything emitted for the right side.
    _fs->SetIntructionParam(jpos, 1, _fs->GetCurrentPos() - jpos);
    _exst._deref = DEREF_NO_DEREF;
  }

  // Precedence rises down this chain: ||, &&, |, ^, &, equality, comparison with in and
  // instanceof, shifts, + and -, then * / %; each level calls the next for its operands.
  void LogicalOrExp() {
    LogicalAndExp();
    // Recursing into LogicalOrExp rather than looping makes || right-associative.
    if (_token == TK_OR) ShortCircuit(_OP_OR, &SQCompiler::LogicalOrExp);
  }

  void LogicalAndExp() {
    BitwiseOrExp();
    if (_token == TK_AND) ShortCircuit(_OP_AND, &SQCompiler::LogicalAndExp);
  }

  void BitwiseOrExp() {
    BitwiseXorExp();
    while (_token == '|') BinExp(_OP_BITW, &SQCompiler::BitwiseXorExp, BW_OR);
  }

  void BitwiseXorExp() {
    BitwiseAndExp();
    while (_token == '^') BinExp(_OP_BITW, &SQCompiler::BitwiseAndExp, BW_XOR);
  }

  void BitwiseAndExp() {
    EqExp();
    while (_token == '&') BinExp(_OP_BITW, &SQCompiler::EqExp, BW_AND);
  }

  void EqExp() {
    CompExp();
    for (;;) {
      switch (_token) {
        case TK_EQ:
          BinExp(_OP_EQ, &SQCompiler::CompExp);
          break;
        case TK_NE:
          BinExp(_OP_NE, &SQCompiler::CompExp);
          break;
        default:
          return;
      }
    }
  }

  void CompExp() {
    ShiftExp();
    for (;;) {
      switch (_token) {
        case '>':
          BinExp(_OP_CMP, &SQCompiler::ShiftExp, CMP_G);
          break;
        case '<':
          BinExp(_OP_CMP, &SQCompiler::ShiftExp, CMP_L);
          break;
        case TK_GE:
          BinExp(_OP_CMP, &SQCompiler::ShiftExp, CMP_GE);
          break;
        case TK_LE:
          BinExp(_OP_CMP, &SQCompiler::ShiftExp, CMP_LE);
          break;
        case TK_IN:
          BinExp(_OP_EXISTS, &SQCompiler::ShiftExp);
          break;
        case TK_INSTANCEOF:
          BinExp(_OP_INSTANCEOF, &SQCompiler::ShiftExp);
          break;
        default:
          return;
      }
    }
  }

  void ShiftExp() {
    PlusExp();
    for (;;) {
      switch (_token) {
        case TK_USHIFTR:
          BinExp(_OP_BITW, &SQCompiler::PlusExp, BW_USHIFTR);
          break;
        case TK_SHIFTL:
          BinExp(_OP_BITW, &SQCompiler::PlusExp, BW_SHIFTL);
          break;
        case TK_SHIFTR:
          BinExp(_OP_BITW, &SQCompiler::PlusExp, BW_SHIFTR);
          break;
        default:
          return;
      }
    }
  }

  // The operator token itself, '+' or '-', becomes the instruction's last operand; it is read as
  // an argument before BinExp advances past it.
  void PlusExp() {
    MultExp();
    while (_token == '+' || _token == '-') BinExp(_OP_ARITH, &SQCompiler::MultExp, _token);
  }

  void MultExp() {
    PrefixedExp();
    while (_token == '*' || _token == '/' || _token == '%') {
      // The same holds for '*', '/' and '%'.
      BinExp(_OP_ARITH, &SQCompiler::PrefixedExp, _token);
    }
  }

  // True when a field expression must be read now (it is not about to be assigned or called).
  bool NeedGet() const {
    // Before =, (, <-, ++, -- and compound assignments, the field stays as object and key so that
    // the operator can address it.
    switch (_token) {
      case '=':
      case '(':
      case TK_NEWSLOT:
      case TK_PLUSPLUS:
      case TK_MINUSMINUS:
      case TK_PLUSEQ:
      case TK_MINUSEQ:
      case TK_MULEQ:
      case TK_DIVEQ:
      case TK_MODEQ:
        return false;
    }
    // Under class, delete or prefix ++/--, a field is read only when another . or [ follows: in
    // delete t.a.b, t.a is read and b stays as the key.
    return !_exst._class_or_delete || (_token == '.' || _token == '[');
  }

  void PrefixedExp() {
    // pos is the register of a local, outer variable or constant, or -1 once the expression is
    // anything else.
    SQInteger pos = Factor();
    for (;;) {
      switch (_token) {
        case '.':
          // After a field access the result is no longer a register of its own.
          pos = -1;
          Lex();
          if (_token == TK_PARENT) {
            Lex();
            // .parent only yields a value; it cannot be assigned, incremented or called as a
            // field.
            if (!NeedGet()) Error("parent cannot be set");
            const SQInteger src = _fs->PopTarget();
            _fs->AddInstruction(_OP_GETPARENT, _fs->PushTarget(), src);
          } else {
            // The key is a constant loaded into a new target above the object.
            _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(),
                                _fs->GetConstant(Expect(TK_IDENTIFIER)));
            if (NeedGet()) Emit2ArgsOP(_OP_GET);
          }
          _exst._deref = DEREF_FIELD;
          _exst._freevar = false;
          break;
        case '[': {
          if (_lex._prevtoken == '\n') {
            // A [ at the start of a line is not taken as an index, so a newline cannot split an
            // object from its key.
            Error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
          }
          NestingGuard nested(*this);  // `a[a[a[1]]]`: the key nests
          Lex();
          Expression();
          Expect(']');
          pos = -1;
          if (NeedGet()) Emit2ArgsOP(_OP_GET);
          _exst._deref = DEREF_FIELD;
          _exst._freevar = false;
          break;
        }
        case TK_MINUSMINUS:
        case TK_PLUSPLUS:
          // Postfix ++/-- applies only to an assignable expression on the same line; otherwise the
          // token is left for the next statement.
          if (_exst._deref != DEREF_NO_DEREF && !IsEndOfStatement()) {
            const SQInteger tok = _token;
            Lex();
            // A field gets PINC on object and key; a register gets PINCL.
            if (pos < 0) {
              Emit2ArgsOP(_OP_PINC, tok == TK_MINUSMINUS ? -1 : 1);
            } else {
              const SQInteger src = _fs->PopTarget();
              _fs->AddInstruction(_OP_PINCL, _fs->PushTarget(), src, 0,
                                  tok == TK_MINUSMINUS ? -1 : 1);
            }
            _exst._deref = DEREF_NO_DEREF;  // `t.x++ = 1` is not an assignment target
          }
          return;
        case '(':
          // A field call fetches the function and the object to pass as this in one PREPCALL; any
          // other callee gets register 0, the current this, copied as the call's this.
          if (_exst._deref != DEREF_NO_DEREF && pos < 0) {
            const SQInteger key = _fs->PopTarget();
            const SQInteger table = _fs->PopTarget();
            const SQInteger closure = _fs->PushTarget();
            const SQInteger ttarget = _fs->PushTarget();
            _fs->AddInstruction(_OP_PREPCALL, closure, key, table, ttarget);
          } else {
            _fs->AddInstruction(_OP_MOVE, _fs->PushTarget(), 0);
          }
          Lex();
          FunctionCallArgs();
          // A call's result is a value: `f()++`, `++f()` or `f() = 1` must not address it
          // as a field (that would take operands that are not there).
          _exst._deref = DEREF_NO_DEREF;
          break;
        default:
          return;
      }
    }
  }

  // Returns the register for identifiers resolved to a local, outer variable or constant,
  // DEREF_FIELD for other identifiers, and -1 for everything else.
  SQInteger Factor() {
    NestingGuard nested(*this);
    _exst._deref = DEREF_NO_DEREF;
    switch (_token) {
      case TK_STRING_LITERAL:
        _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(),
                            _fs->GetConstant(_fs->CreateString(_lex._svalue)));
        Lex();
        break;
      case TK_VARGC:
        Lex();
        _fs->AddInstruction(_OP_VARGC, _fs->PushTarget());
        break;
      case TK_VARGV: {
        Lex();
        Expect('[');
        Expression();
        Expect(']');
        const SQInteger src = _fs->PopTarget();
        _fs->AddInstruction(_OP_GETVARGV, _fs->PushTarget(), src);
        break;
      }
      case TK_IDENTIFIER:
      case TK_CONSTRUCTOR:
      case TK_THIS: {
        _exst._freevar = false;
        SQObjectPtr id;
        switch (_token) {
          case TK_IDENTIFIER:
            id = _fs->CreateString(_lex._svalue);
            break;
          case TK_THIS:
            id = _fs->CreateString(u"this");
            break;
          default:
            id = _fs->CreateString(u"constructor");
            break;
        }
        Lex();
        // Resolution order: local, outer variable, named constant, and otherwise a field of this.
        SQInteger pos = _fs->GetLocalVariable(id);
        SQObjectPtr constant;
        if (pos != -1) {
          _fs->PushTarget(pos);
          _exst._deref = pos;
        } else if ((pos = _fs->GetOuterVariable(id)) != -1) {
          _exst._deref = _fs->PushTarget();
          _fs->AddInstruction(_OP_LOADFREEVAR, _exst._deref, pos);
          _exst._freevar = true;
        } else if (_fs->IsConstant(id, constant)) {
          SQObjectPtr constval;
          // An enum is a table constant, so its name must be followed by . and the name of an
          // existing member.
          if (sq_type(constant) == OT_TABLE) {
            Expect('.');
            SQObjectPtr constid = Expect(TK_IDENTIFIER);
            if (!_table(constant)->Get(constid, constval)) {
              Error("invalid constant [" + platform::os::utf16ToUtf8(_string(id)->view()) + "." +
                    platform::os::utf16ToUtf8(_string(constid)->view()) + "]");
            }
          } else {
            constval = constant;
          }
          _exst._deref = _fs->PushTarget();
          // Numeric constants are emitted inline; other constants go through the literal table.
          if (sq_type(constval) == OT_INTEGER) {
            EmitLoadConstInt(_integer(constval), _exst._deref);
          } else if (sq_type(constval) == OT_FLOAT) {
            EmitLoadConstFloat(_float(constval), _exst._deref);
          } else {
            _fs->AddInstruction(_OP_LOAD, _exst._deref, _fs->GetConstant(constval));
          }
          // Constants are flagged like free variables so that they cannot be assigned.
          _exst._freevar = true;
        } else {
          // Register 0 holds this; pushing it as the object makes an unknown name a field access
          // on this.
          _fs->PushTarget(0);
          _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
          if (NeedGet()) Emit2ArgsOP(_OP_GET);
          _exst._deref = DEREF_FIELD;
        }
        return _exst._deref;
      }
      case TK_PARENT:
        Lex();
        _fs->AddInstruction(_OP_GETPARENT, _fs->PushTarget(), 0);
        break;
      case TK_DOUBLE_COLON:
        _fs->AddInstruction(_OP_LOADROOTTABLE, _fs->PushTarget());
        _exst._deref = DEREF_FIELD;
        // The token is rewritten to '.' without reading further, so PrefixedExp treats :: as a
        // field access on the root table and reads the name that follows.
        _token = '.';  // continue as a field access on the root table
        return -1;
      case TK_NULL:
        _fs->AddInstruction(_OP_LOADNULLS, _fs->PushTarget(), 1);
        Lex();
        break;
      case TK_INTEGER:
        EmitLoadConstInt(_lex._nvalue, -1);
        Lex();
        break;
      case TK_FLOAT:
        EmitLoadConstFloat(_lex._fvalue, -1);
        Lex();
        break;
      case TK_TRUE:
      case TK_FALSE:
        _fs->AddInstruction(_OP_LOADBOOL, _fs->PushTarget(), _token == TK_TRUE ? 1 : 0);
        Lex();
        break;
      case '[': {
        _fs->AddInstruction(_OP_NEWARRAY, _fs->PushTarget());
        const SQInteger apos = _fs->GetCurrentPos();
        // key counts the elements; it is written into NEWARRAY's second operand after the closing
        // ].
        SQInteger key = 0;
        Lex();
        while (_token != ']') {
          Expression();
          // A comma between elements is taken when present but not required.
          if (_token == ',') Lex();
          const SQInteger val = _fs->PopTarget();
          const SQInteger array = _fs->TopTarget();
          // Each element is appended as soon as it is computed, and its register is freed.
          _fs->AddInstruction(_OP_APPENDARRAY, array, val);
          key++;
        }
        _fs->SetIntructionParam(apos, 1, key);
        Lex();
        break;
      }
      case '{':
        _fs->AddInstruction(_OP_NEWTABLE, _fs->PushTarget());
        Lex();
        ParseTableOrClass(',', '}');
        break;
      case TK_FUNCTION:
        FunctionExp();
        break;
      case TK_CLASS:
        Lex();
        ClassExp();
        break;
      case '-':
        UnaryOP(_OP_NEG);
        break;
      case '!':
        UnaryOP(_OP_NOT);
        break;
      case '~':
        UnaryOP(_OP_BWNOT);
        break;
      case TK_TYPEOF:
        UnaryOP(_OP_TYPEOF);
        break;
      case TK_RESUME:
        UnaryOP(_OP_RESUME);
        break;
      case TK_CLONE:
        UnaryOP(_OP_CLONE);
        break;
      case TK_MINUSMINUS:
      case TK_PLUSPLUS:
        PrefixIncDec(_token);
        break;
      case TK_DELETE:
        DeleteExpr();
        break;
      case TK_DELEGATE:
        DelegateExpr();
        break;
      case '(':
        Lex();
        CommaExpr();
        Expect(')');
        break;
      default:
        Error("expression expected");
    }
    return -1;
  }

  void EmitLoadConstInt(SQInteger value, SQInteger target) {
    if (target < 0) target = _fs->PushTarget();
    // The test looks only at the low 32 bits: 5 passes and uses LOADINT, while -1 has the top bit
    // set and goes through the numeric constant table.
    if ((static_cast<uint32_t>(value) & ~0x7FFFFFFFu) == 0) {
      _fs->AddInstruction(_OP_LOADINT, target, value);
    } else {
      _fs->AddInstruction(_OP_LOAD, target, _fs->GetNumericConstant(value));
    }
  }

  void EmitLoadConstFloat(SQFloat value, SQInteger target) {
    if (target < 0) target = _fs->PushTarget();
    SQInt32 bits;
    // The float's bits are copied into the instruction's 32-bit argument.
    memcpy(&bits, &value, sizeof(bits));
    _fs->AddInstruction(_OP_LOADFLOAT, target, bits);
  }

  // The operand is read as a value in a state of its own: under `++`, `--` or `delete`, whose
  // own operand is a field left unread, `--(-t.x)` still reads `t.x` before negating it.
  void UnaryOP(SQOpcode op) {
    Lex();
    const ExpState saved = PushExpState();
    PrefixedExp();
    _exst = saved;
    const SQInteger src = _fs->PopTarget();
    _fs->AddInstruction(op, _fs->PushTarget(), src);
    _exst._deref = DEREF_NO_DEREF;  // `-t.x--`: the result is a value, not the field
  }

  // `++x` / `--x`: a field is left unread (like `delete`) so that INC can address it.
  void PrefixIncDec(SQInteger token) {
    const SQInteger diff = token == TK_MINUSMINUS ? -1 : 1;
    Lex();
    ExpState saved = PushExpState();
    _exst._class_or_delete = true;
    PrefixedExp();
    const ExpState es = _exst;
    _exst = saved;
    // A field gets INC on object and key; anything else gets INCL on its register.
    if (es._deref == DEREF_FIELD) {
      Emit2ArgsOP(_OP_INC, diff);
    } else {
      const SQInteger src = _fs->PopTarget();
      _fs->AddInstruction(_OP_INCL, _fs->PushTarget(), src, 0, diff);
    }
  }

  // `f(f(f(1)))`: the arguments nest one level per call.
  void FunctionCallArgs() {
    NestingGuard nested(*this);
    SQInteger nargs = 1;  // `this`
    while (_token != ')') {
      Expression(true);
      // An argument left in a local's register is copied to a fresh one, so every argument gets a
      // register of its own above this.
      MoveIfCurrentTargetIsLocal();
      nargs++;
      if (_token == ',') {
        Lex();
        // A trailing comma before ) is rejected.
        if (_token == ')') Error("expression expected, found ')'");
      }
    }
    Lex();
    // Below the arguments lie this, the stack base, and under it the function.
    for (SQInteger i = 0; i < nargs - 1; i++) _fs->PopTarget();
    const SQInteger stackbase = _fs->PopTarget();
    const SQInteger closure = _fs->PopTarget();
    // CALL writes the result into a fresh target.
    _fs->AddInstruction(_OP_CALL, _fs->PushTarget(), closure, stackbase, nargs);
  }

  void MoveIfCurrentTargetIsLocal() {
    SQInteger trg = _fs->TopTarget();
    if (_fs->IsLocal(static_cast<SQUnsignedInteger>(trg))) {
      trg = _fs->PopTarget();
      _fs->AddInstruction(_OP_MOVE, _fs->PushTarget(), trg);
    }
  }

  void ParseTableOrClass(SQInteger separator, SQInteger terminator) {
    // tpos is the instruction the caller emitted last, NEWTABLE or CLASS; for ',' lists its second
    // operand receives the number of entries.
    const SQInteger tpos = _fs->GetCurrentPos();
    SQInteger nkeys = 0;
    while (_token != terminator) {
      bool hasattrs = false;
      bool isstatic = false;
      // A ';' separator means a class body, where each member may carry an attribute table and
      // static.
      if (separator == ';') {
        if (_token == TK_ATTR_OPEN) {
          _fs->AddInstruction(_OP_NEWTABLE, _fs->PushTarget());
          Lex();
          // Attributes form a table of their own, parsed recursively and left on the stack under
          // the key.
          ParseTableOrClass(',', TK_ATTR_CLOSE);
          hasattrs = true;
        }
        if (_token == TK_STATIC) {
          isstatic = true;
          Lex();
        }
      }
      switch (_token) {
        case TK_FUNCTION:
        case TK_CONSTRUCTOR: {
          const SQInteger tk = _token;
          Lex();
          SQObjectPtr id =
              tk == TK_FUNCTION ? Expect(TK_IDENTIFIER) : _fs->CreateString(u"constructor");
          Expect('(');
          // The key is loaded before CreateFunction, so it sits under the closure register.
          _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
          CreateFunction(id);
          // The closure refers to the child prototype CreateFunction has just appended.
          _fs->AddInstruction(_OP_CLOSURE, _fs->PushTarget(),
                              static_cast<SQInteger>(_fs->_functions.size()) - 1, 0);
          break;
        }
        case '[':
          Lex();
          CommaExpr();
          Expect(']');
          Expect('=');
          Expression();
          break;
        default:
          _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(Expect(TK_IDENTIFIER)));
          Expect('=');
          Expression();
      }
      // The separator after each entry is optional.
      if (_token == separator) Lex();
      nkeys++;
      const SQInteger val = _fs->PopTarget();
      const SQInteger key = _fs->PopTarget();
      // The attribute table, pushed first, is released after value and key.
      if (hasattrs) _fs->PopTarget();
      const unsigned char flags =
          (hasattrs ? NEW_SLOT_ATTRIBUTES_FLAG : 0) | (isstatic ? NEW_SLOT_STATIC_FLAG : 0);
      const SQInteger table = _fs->TopTarget();
      // The container stays on the stack as the result; NEWSLOTA's first operand carries the
      // flags.
      _fs->AddInstruction(_OP_NEWSLOTA, flags, table, key, val);
    }
    if (separator == ',') _fs->SetIntructionParam(tpos, 1, nkeys);
    Lex();
  }

  void LocalDeclStatement() {
    // Each name in `local a = 1, b` is declared after its initializer is compiled, so the
    // initializer cannot see the new name.
    do {
      Lex();
      SQObjectPtr varname = Expect(TK_IDENTIFIER);
      if (_token == '=') {
        Lex();
        Expression();
        const SQInteger src = _fs->PopTarget();
        const SQInteger dest = _fs->PushTarget();
        // The value must end up in a fresh register; an expression that left it in an existing
        // one, such as another local, is moved.
        if (dest != src) _fs->AddInstruction(_OP_MOVE, dest, src);
      } else {
        _fs->AddInstruction(_OP_LOADNULLS, _fs->PushTarget(), 1);
      }
      // The register is released just before PushLocalVariable declares the name.
      _fs->PopTarget();
      _fs->PushLocalVariable(varname);
    } while (_token == ',');
  }

  void IfStatement() {
    bool haselse = false;
    Lex();
    Expect('(');
    CommaExpr();
    Expect(')');
    // The condition's register is freed; JZ's offset is filled in after the branches.
    _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
    const SQInteger jnepos = _fs->GetCurrentPos();
    SQInteger stacksize = _fs->GetStackSize();
    Statement();
    // A branch may end with a ; of its own, which is taken here.
    if (_token != '}' && _token != TK_ELSE) OptionalSemicolon();
    CleanStack(stacksize);
    const SQInteger endifblock = _fs->GetCurrentPos();
    if (_token == TK_ELSE) {
      haselse = true;
      stacksize = _fs->GetStackSize();
      // With else, a JMP at the end of the then-branch skips the else-branch.
      _fs->AddInstruction(_OP_JMP);
      const SQInteger jmppos = _fs->GetCurrentPos();
      Lex();
      Statement();
      OptionalSemicolon();
      CleanStack(stacksize);
      _fs->SetIntructionParam(jmppos, 1, _fs->GetCurrentPos() - jmppos);
    }
    // With else the offset grows by one to pass that JMP: JZ at 10 and a then-branch ending at 14
    // give 14 - 10 + 1 = 5, or 4 without else.
    _fs->SetIntructionParam(jnepos, 1, endifblock - jnepos + (haselse ? 1 : 0));
    if (_lex._prevtoken == ';') _ifsemicolon = _ntokens;
  }

  // Lengths of the pending break and continue lists when a loop starts, so that EndBreakableBlock
  // patches only jumps made inside it.
  struct BreakableBlock {
    size_t nbreaks;
    size_t ncontinues;
  };

  BreakableBlock BeginBreakableBlock() {
    BreakableBlock b{_fs->_unresolvedbreaks.size(), _fs->_unresolvedcontinues.size()};
    // No try blocks are open inside the new loop yet.
    _fs->_breaktargets.push_back(0);
    _fs->_continuetargets.push_back(0);
    return b;
  }

  void EndBreakableBlock(const BreakableBlock& b, SQInteger continuetarget) {
    size_t nbreaks = _fs->_unresolvedbreaks.size() - b.nbreaks;
    size_t ncontinues = _fs->_unresolvedcontinues.size() - b.ncontinues;
    while (ncontinues-- > 0) {
      const SQInteger pos = _fs->_unresolvedcontinues.back();
      _fs->_unresolvedcontinues.pop_back();
      // A continue jumps to continuetarget; the offset is measured from the jump's own position.
      _fs->SetIntructionParams(pos, 0, continuetarget - pos, 0);
    }
    ResolveBreaks(nbreaks);
    _fs->_breaktargets.pop_back();
    _fs->_continuetargets.pop_back();
  }

  void ResolveBreaks(size_t nbreaks) {
    while (nbreaks-- > 0) {
      const SQInteger pos = _fs->_unresolvedbreaks.back();
      _fs->_unresolvedbreaks.pop_back();
      // Breaks land at the current position, just after the loop.
      _fs->SetIntructionParams(pos, 0, _fs->GetCurrentPos() - pos, 0);
    }
  }

  void WhileStatement() {
    // jmppos is the last instruction before the condition, the point the loop-back jump and
    // continue are measured to.
    const SQInteger jmppos = _fs->GetCurrentPos();
    Lex();
    Expect('(');
    CommaExpr();
    Expect(')');
    BreakableBlock b = BeginBreakableBlock();
    _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
    const SQInteger jzpos = _fs->GetCurrentPos();
    const SQInteger stacksize = _fs->GetStackSize();
    Statement();
    CleanStack(stacksize);
    // With jmppos 4 and the body ending at 11 the offset is 4 - 11 - 1 = -8; GetCurrentPos is read
    // before the JMP is added.
    _fs->AddInstruction(_OP_JMP, 0, jmppos - _fs->GetCurrentPos() - 1);
    // The loop exit lands after the backward JMP.
    _fs->SetIntructionParam(jzpos, 1, _fs->GetCurrentPos() - jzpos);
    EndBreakableBlock(b, jmppos);
  }

  void DoWhileStatement() {
    Lex();
    // The position before the body, the target of the closing JNZ.
    const SQInteger jzpos = _fs->GetCurrentPos();
    const SQInteger stacksize = _fs->GetStackSize();
    BreakableBlock b = BeginBreakableBlock();
    // The body is not terminated by a `;` of its own: `do n++; while (c)` does not compile.
    Statement();
    CleanStack(stacksize);
    Expect(TK_WHILE);
    // continue goes to the condition, which follows the body.
    const SQInteger continuetrg = _fs->GetCurrentPos();
    Expect('(');
    CommaExpr();
    Expect(')');
    _fs->AddInstruction(_OP_JNZ, _fs->PopTarget(), jzpos - _fs->GetCurrentPos() - 1);
    EndBreakableBlock(b, continuetrg);
  }

  void ForStatement() {
    Lex();
    // Locals of the init clause are dropped at the end of the loop.
    const SQInteger stacksize = _fs->GetStackSize();
    Expect('(');
    if (_token == TK_LOCAL) {
      LocalDeclStatement();
    } else if (_token != ';') {
      CommaExpr();
      _fs->PopTarget();
    }
    Expect(';');
    _fs->SnoozeOpt();
    const SQInteger jmppos = _fs->GetCurrentPos();
    SQInteger jzpos = -1;
    // Without a condition no JZ is emitted and jzpos stays -1, so the loop has no exit of its own.
    if (_token != ';') {
      CommaExpr();
      _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
      jzpos = _fs->GetCurrentPos();
    }
    Expect(';');
    _fs->SnoozeOpt();
    const SQInteger expstart = _fs->GetCurrentPos() + 1;
    if (_token != ')') {
      CommaExpr();
      _fs->PopTarget();
    }
    Expect(')');
    _fs->SnoozeOpt();
    const SQInteger expend = _fs->GetCurrentPos();
    const SQInteger expsize = (expend - expstart) + 1;
    std::vector<SQInstruction> exp;
    // The increment clause is compiled, copied out and removed, then emitted again after the body
    // so that it runs at the end of each iteration.
    for (SQInteger i = 0; i < expsize; i++) exp.push_back(_fs->GetInstruction(expstart + i));
    if (expsize > 0) _fs->PopInstructions(expsize);
    BreakableBlock b = BeginBreakableBlock();
    Statement();
    // continue lands on the re-emitted increment.
    const SQInteger continuetrg = _fs->GetCurrentPos();
    for (const SQInstruction& in : exp) _fs->AddInstruction(in);
    _fs->AddInstruction(_OP_JMP, 0, jmppos - _fs->GetCurrentPos() - 1, 0);
    if (jzpos > 0) _fs->SetIntructionParam(jzpos, 1, _fs->GetCurrentPos() - jzpos);
    CleanStack(stacksize);
    EndBreakableBlock(b, continuetrg);
  }

  void ForEachStatement() {
    Lex();
    Expect('(');
    SQObjectPtr valname = Expect(TK_IDENTIFIER);
    SQObjectPtr idxname;
    if (_token == ',') {
      idxname = valname;
      Lex();
      valname = Expect(TK_IDENTIFIER);
    } else {
      // Without an index name a hidden local holds the index.
      idxname = _fs->CreateString(u"@INDEX@");
    }
    Expect(TK_IN);
    const SQInteger stacksize = _fs->GetStackSize();
    Expression();
    Expect(')');
    const SQInteger container = _fs->TopTarget();
    // Index, value and iterator are declared one after another; FOREACH and POSTFOREACH name only
    // the container and the index local.
    const SQInteger indexpos = _fs->PushLocalVariable(idxname);
    _fs->AddInstruction(_OP_LOADNULLS, indexpos, 1);
    const SQInteger valuepos = _fs->PushLocalVariable(valname);
    _fs->AddInstruction(_OP_LOADNULLS, valuepos, 1);
    const SQInteger itrpos = _fs->PushLocalVariable(_fs->CreateString(u"@ITERATOR@"));
    _fs->AddInstruction(_OP_LOADNULLS, itrpos, 1);
    const SQInteger jmppos = _fs->GetCurrentPos();
    // FOREACH and the POSTFOREACH after it both get the same distance, measured from FOREACH to
    // past the loop-back JMP.
    _fs->AddInstruction(_OP_FOREACH, container, 0, indexpos);
    const SQInteger foreachpos = _fs->GetCurrentPos();
    _fs->AddInstruction(_OP_POSTFOREACH, container, 0, indexpos);
    BreakableBlock b = BeginBreakableBlock();
    Statement();
    _fs->AddInstruction(_OP_JMP, 0, jmppos - _fs->GetCurrentPos() - 1);
    _fs->SetIntructionParam(foreachpos, 1, _fs->GetCurrentPos() - foreachpos);
    _fs->SetIntructionParam(foreachpos + 1, 1, _fs->GetCurrentPos() - foreachpos);
    CleanStack(stacksize);
    // continue is measured to jmppos, the last instruction before FOREACH, as in the while loop.
    EndBreakableBlock(b, foreachpos - 1);
  }

  // Each case compares its value with the switch value and jumps to the next case's test when
  // unequal; the end of a case body jumps over the next test, so execution falls through into the
  // next body.
  void SwitchStatement() {
    Lex();
    Expect('(');
    CommaExpr();
    Expect(')');
    Expect('{');
    // The switch value stays in this register for every case test and is released at the closing
    // brace.
    const SQInteger expr = _fs->TopTarget();
    bool bfirst = true;
    SQInteger tonextcondjmp = -1;
    SQInteger skipcondjmp = -1;
    const size_t nbreaks = _fs->_unresolvedbreaks.size();
    // The break target entry lets break leave the switch; no continue entry is pushed, so continue
    // inside a switch belongs to an enclosing loop.
    _fs->_breaktargets.push_back(0);
    while (_token == TK_CASE) {
      if (!bfirst) {
        _fs->AddInstruction(_OP_JMP, 0, 0);
        skipcondjmp = _fs->GetCurrentPos();
        _fs->SetIntructionParam(tonextcondjmp, 1, _fs->GetCurrentPos() - tonextcondjmp);
      }
      Lex();
      Expression();
      Expect(':');
      const SQInteger trg = _fs->PopTarget();
      // The comparison result overwrites the case value's register, which JZ then tests.
      _fs->AddInstruction(_OP_EQ, trg, trg, expr);
      _fs->AddInstruction(_OP_JZ, trg, 0);
      if (skipcondjmp != -1)
        _fs->SetIntructionParam(skipcondjmp, 1, _fs->GetCurrentPos() - skipcondjmp);
      tonextcondjmp = _fs->GetCurrentPos();
      const SQInteger stacksize = _fs->GetStackSize();
      Statements();
      _fs->SetStackSize(stacksize);
      bfirst = false;
    }
    // The last failed test goes to the default part, or past the switch when there is none.
    if (tonextcondjmp != -1)
      _fs->SetIntructionParam(tonextcondjmp, 1, _fs->GetCurrentPos() - tonextcondjmp);
    if (_token == TK_DEFAULT) {
      Lex();
      Expect(':');
      const SQInteger stacksize = _fs->GetStackSize();
      Statements();
      _fs->SetStackSize(stacksize);
    }
    Expect('}');
    _fs->PopTarget();
    ResolveBreaks(_fs->_unresolvedbreaks.size() - nbreaks);
    _fs->_breaktargets.pop_back();
  }

  // `function a::b::c() {}` reads this.a and then a.b, and creates slot c in the result; the last
  // name also names the function.
  void FunctionStatement() {
    Lex();
    SQObjectPtr id = Expect(TK_IDENTIFIER);
    _fs->PushTarget(0);
    _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
    if (_token == TK_DOUBLE_COLON) Emit2ArgsOP(_OP_GET);
    while (_token == TK_DOUBLE_COLON) {
      Lex();
      id = Expect(TK_IDENTIFIER);
      _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
      if (_token == TK_DOUBLE_COLON) Emit2ArgsOP(_OP_GET);
    }
    Expect('(');
    CreateFunction(id);
    _fs->AddInstruction(_OP_CLOSURE, _fs->PushTarget(),
                        static_cast<SQInteger>(_fs->_functions.size()) - 1, 0);
    // NEWSLOT into the object with the last name as key; its result register is then released.
    EmitDerefOp(_OP_NEWSLOT);
    _fs->PopTarget();
  }

  void ClassStatement() {
    Lex();
    ExpState saved = PushExpState();
    _exst._class_or_delete = true;
    PrefixedExp();
    const ExpState es = _exst;
    _exst = saved;
    // class needs a name that is a field; a plain value or a local is refused.
    if (es._deref == DEREF_NO_DEREF) Error("invalid class name");
    if (es._deref == DEREF_FIELD) {
      ClassExp();
      EmitDerefOp(_OP_NEWSLOT);
      _fs->PopTarget();
    } else {
      Error("cannot create a class in a local with the syntax(class <local>)");
    }
  }

  void ClassExp() {
    // -1 for base or attrs means there is none; both registers are released before CLASS takes its
    // target.
    SQInteger base = -1;
    SQInteger attrs = -1;
    if (_token == TK_EXTENDS) {
      Lex();
      Expression();
      // The base expression's value stays on the target stack until CLASS.
      base = _fs->TopTarget();
    }
    if (_token == TK_ATTR_OPEN) {
      Lex();
      attrs = _fs->PushTarget();
      // The class instruction reads register 0xFF as "no attributes", so the table cannot
      // live there.
      if (attrs == MAX_FUNC_STACKSIZE) Error("internal compiler error: too many locals");
      _fs->AddInstruction(_OP_NEWTABLE, attrs);
      ParseTableOrClass(',', TK_ATTR_CLOSE);
    }
    Expect('{');
    if (attrs != -1) _fs->PopTarget();
    if (base != -1) _fs->PopTarget();
    _fs->AddInstruction(_OP_CLASS, _fs->PushTarget(), base, attrs);
    // The members are added to the new class by NEWSLOTA instructions.
    ParseTableOrClass(';', '}');
  }

  SQObjectPtr ExpectScalar() {
    SQObjectPtr val;
    switch (_token) {
      case TK_INTEGER:
        val = _lex._nvalue;
        break;
      case TK_FLOAT:
        val = _lex._fvalue;
        break;
      case TK_STRING_LITERAL:
        val = _fs->CreateString(_lex._svalue);
        break;
      case '-':
        Lex();
        switch (_token) {
          case TK_INTEGER:
            // A negative integer is 0 - value in unsigned 32-bit arithmetic, converted back to
            // SQInteger.
            val = static_cast<SQInteger>(0u - static_cast<uint32_t>(_lex._nvalue));
            break;
          case TK_FLOAT:
            val = -_lex._fvalue;
            break;
          default:
            Error("scalar expected : integer,float");
        }
        break;
      default:
        Error("scalar expected : integer,float or string");
    }
    Lex();
    return val;
  }

  // Members without = count from 0 over themselves only: `enum E { a, b = 10, c }` gives a = 0, b
  // = 10, c = 1. The table goes into the shared constant table under the enum's name, and nothing
  // is emitted.
  void EnumStatement() {
    Lex();
    SQObjectPtr id = Expect(TK_IDENTIFIER);
    Expect('{');
    SQObjectPtr table(SQTable::Create(_ss, 0));
    SQInteger nval = 0;
    while (_token != '}') {
      SQObjectPtr key = Expect(TK_IDENTIFIER);
      SQObjectPtr val;
      if (_token == '=') {
        Lex();
        val = ExpectScalar();
      } else {
        val = nval++;
      }
      _table(table)->NewSlot(key, val);
      // The comma between members is optional.
      if (_token == ',') Lex();
    }
    _table(_ss->_consts)->NewSlot(id, table);
    Lex();
  }

  void TryCatchStatement() {
    Lex();
    // PUSHTRAP's operands are filled in later: the catch variable's register and the distance to
    // the catch code.
    _fs->AddInstruction(_OP_PUSHTRAP, 0, 0);
    _fs->_traps++;
    // This trap counts for the innermost loop or switch, so break and continue inside the try body
    // pop it.
    if (!_fs->_breaktargets.empty()) _fs->_breaktargets.back()++;
    if (!_fs->_continuetargets.empty()) _fs->_continuetargets.back()++;
    const SQInteger trappos = _fs->GetCurrentPos();
    Statement();
    _fs->_traps--;
    // Leaving the try body normally pops its trap and then jumps over the catch body.
    _fs->AddInstruction(_OP_POPTRAP, 1, 0);
    if (!_fs->_breaktargets.empty()) _fs->_breaktargets.back()--;
    if (!_fs->_continuetargets.empty()) _fs->_continuetargets.back()--;
    _fs->AddInstruction(_OP_JMP, 0, 0);
    const SQInteger jmppos = _fs->GetCurrentPos();
    _fs->SetIntructionParam(trappos, 1, _fs->GetCurrentPos() - trappos);
    Expect(TK_CATCH);
    Expect('(');
    SQObjectPtr exid = Expect(TK_IDENTIFIER);
    Expect(')');
    const SQInteger stacksize = _fs->GetStackSize();
    // The exception variable is a new local scoped to the catch body.
    const SQInteger ex_target = _fs->PushLocalVariable(exid);
    _fs->SetIntructionParam(trappos, 0, ex_target);
    Statement();
    // The JMP after the try body lands after the catch body.
    _fs->SetIntructionParams(jmppos, 0, _fs->GetCurrentPos() - jmppos, 0);
    CleanStack(stacksize);
  }

  void FunctionExp() {
    Lex();
    Expect('(');
    // An anonymous function gets a null name.
    CreateFunction(_null_);
    _fs->AddInstruction(_OP_CLOSURE, _fs->PushTarget(),
                        static_cast<SQInteger>(_fs->_functions.size()) - 1, 0);
  }

  void DelegateExpr() {
    Lex();
    CommaExpr();
    Expect(':');
    CommaExpr();
    // `delegate d : t` emits DELEGATE with t's register before d's.
    const SQInteger table = _fs->PopTarget();
    const SQInteger delegate = _fs->PopTarget();
    _fs->AddInstruction(_OP_DELEGATE, _fs->PushTarget(), table, delegate);
  }

  void DeleteExpr() {
    Lex();
    ExpState saved = PushExpState();
    _exst._class_or_delete = true;
    PrefixedExp();
    const ExpState es = _exst;
    _exst = saved;
    // delete needs a field: its object and key stay unread on the stack for DELETE.
    if (es._deref == DEREF_NO_DEREF) Error("can't delete an expression");
    if (es._deref == DEREF_FIELD) {
      Emit2ArgsOP(_OP_DELETE);
    } else {
      Error("cannot delete a local");
    }
  }

  void CreateFunction(const SQObject& name) {
    // The child state collects parameters and the body; every function's first parameter is this.
    SQFuncState* funcstate = _fs->PushChildState();
    funcstate->_name = name;
    funcstate->AddParameter(_fs->CreateString(u"this"));
    funcstate->_sourcename = _sourcename;
    SQInteger defparams = 0;
    while (_token != ')') {
      if (_token == TK_VARPARAMS) {
        // ... is refused after default parameters and must be the last parameter.
        if (defparams > 0)
          Error("function with default parameters cannot have variable number of parameters");
        funcstate->_varparams = true;
        Lex();
        if (_token != ')') Error("expected ')'");
        break;
      }
      SQObjectPtr paramname = Expect(TK_IDENTIFIER);
      funcstate->AddParameter(paramname);
      if (_token == '=') {
        Lex();
        // Default values are compiled in the enclosing function; the child only records their
        // registers, which stay reserved until the parameter list ends.
        Expression();
        funcstate->AddDefaultParam(_fs->TopTarget());
        defparams++;
      } else if (defparams > 0) {
        // Once one parameter has a default, every later one needs one.
        Error("expected '='");
      }
      if (_token == ',') {
        Lex();
      } else if (_token != ')') {
        Error("expected ')' or ','");
      }
    }
    Expect(')');
    for (SQInteger n = 0; n < defparams; n++) _fs->PopTarget();
    // An optional `: (names)` list declares outer values of the new function.
    if (_token == ':') {
      Lex();
      Expect('(');
      while (_token != ')') {
        SQObjectPtr paramname = Expect(TK_IDENTIFIER);
        funcstate->AddOuterValue(paramname);
        if (_token == ',') {
          Lex();
        } else if (_token != ')') {
          Error("expected ')' or ','");
        }
      }
      Lex();
    }
    SQFuncState* currchunk = _fs;
    _fs = funcstate;
    // The body is one statement, compiled with _fs switched to the child.
    Statement();
    funcstate->AddLineInfos(_lex._prevtoken == '\n' ? _lex._lasttokenline : _lex._currentline,
                            _lineinfo, true);
    // A final return with -1 in the value operand ends every function body.
    funcstate->AddInstruction(_OP_RETURN, -1);
    funcstate->SetStackSize(0);
    SQObjectPtr func(funcstate->BuildProto());
    _fs = currchunk;
    // The prototype is appended to the parent's function list; the CLOSURE the caller emits uses
    // its index, size - 1.
    _fs->_functions.push_back(func);
    _fs->PopChildState();
  }

  SQSharedState* _ss;
  SQLexer _lex;
  bool _lineinfo;
  // The current token, one ahead of what has been parsed.
  SQInteger _token = 0;
  SQUnsignedInteger _ntokens = 0;      // tokens read so far
  SQUnsignedInteger _ifsemicolon = 0;  // _ntokens when an `if` last ended by taking a ';'
  SQFuncState* _fs = nullptr;
  SQObjectPtr _sourcename;
  ExpState _exst;
  SQCompileError _error;
  // Current parse depth, changed only by NestingGuard.
  SQInteger _nesting = 0;
};

}  // namespace

bool sq_compile_source(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename,
                       bool lineinfo, SQObjectPtr& out, SQCompileError& error) {
  try {
    SQCompiler compiler(vm, rg, up, sourcename, lineinfo);
    // Errors raised while compiling are caught inside Compile itself.
    return compiler.Compile(out, error);
  } catch (const CompileFailure&) {
    // Only the first character can fail here, before the compiler reports anything.
    error = {"Invalid character", 1, 0};
    return false;
  }
}

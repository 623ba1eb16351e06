#!/usr/bin/env python3
"""Build the MORVEX parse tables from scorecode/grammar/morvex.y.

usage: gen_morvex_tables.py GRAMMAR OUT_C WORKDIR [BISON]

Reads the readable grammar, chains the semantic entries of every alternative
through unit rules (one entry per production), runs bison with LALR(1) and
default reductions only in consistent states, and writes the tables, the
vocabulary and the rule-to-entry map as C constants for morvexg.
"""
import os
import re
import subprocess
import sys


def fail(msg):
    sys.stderr.write("gen_morvex_tables: " + msg + "\n")
    sys.exit(1)


def read_grammar(path):
    with open(path) as f:
        text = f.read()
    if "\n%%\n" not in text:
        fail("no %% separator")
    decls, rules = text.split("\n%%\n", 1)
    decls = re.sub(r"/\*.*?\*/", "", decls, flags=re.S)
    rules = re.sub(r"/\*.*?\*/", "", rules, flags=re.S)
    tokens = []
    for m in re.finditer(r'^%token\s+(\w+)\s+(\d+)\s+"((?:[^"\\]|\\.)*)"\s*$', decls, re.M):
        tokens.append((m.group(1), int(m.group(2)), m.group(3)))
    codes = [t[1] for t in tokens]
    if codes != list(range(1, len(tokens) + 1)):
        fail("terminal codes must run from 1 in vocabulary order")
    prec = [l for l in decls.splitlines() if re.match(r"^%(left|right|nonassoc)\b", l)]
    # reduce/reduce conflicts the grammar expects (resolved for the rule
    # written first); the generator checks the count itself
    m = re.search(r"^%expect-rr\s+(\d+)\s*$", decls, re.M)
    expect_rr = int(m.group(1)) if m else 0
    # rules: lhs : alt | alt ;
    out = []
    for m in re.finditer(r"(\w+)\s*:(.*?)^\s*;", rules, re.S | re.M):
        lhs = m.group(1)
        for alt in m.group(2).split("|"):
            entries = []
            em = re.search(r"\{E\(([\d,\s]+)\)\}", alt)
            if em:
                entries = [int(x) for x in em.group(1).split(",")]
                alt = alt[:em.start()] + alt[em.end():]
            precsym = None
            pm = re.search(r"%prec\s+(\w+)", alt)
            if pm:
                precsym = pm.group(1)
                alt = alt[:pm.start()] + alt[pm.end():]
            syms = alt.split()
            if syms == ["%empty"]:
                syms = []
            if "%empty" in syms:
                fail("misplaced %empty in " + lhs)
            out.append((lhs, syms, entries, precsym))
    return tokens, prec, out, expect_rr


def chain(rules):
    """One entry per production: X: rhs {a,b,c} becomes
    X: X__k2 {c};  X__k2: X__k1 {b};  X__k1: rhs {a}."""
    result = []
    n = 0
    for lhs, syms, entries, precsym in rules:
        if len(entries) <= 1:
            result.append((lhs, syms, entries[0] if entries else -1, precsym))
            continue
        n += 1
        names = ["%s__%d_%d" % (lhs, n, i) for i in range(len(entries) - 1)]
        result.append((names[0], syms, entries[0], precsym))
        for i in range(1, len(entries) - 1):
            result.append((names[i], [names[i - 1]], entries[i], None))
        result.append((lhs, [names[-1]], entries[-1], None))
    return result


def write_bison(tokens, prec, rules, path):
    with open(path, "w") as f:
        f.write("%{\n#define E(n) /* semantic entry n */\n%}\n")
        f.write("%define lr.type lalr\n%define lr.default-reduction consistent\n")
        f.write("%start input\n")
        for name, code, text in tokens:
            f.write("%%token %s %d\n" % (name, code))
        for line in prec:
            f.write(line + "\n")
        f.write("%%\n")
        for lhs, syms, entry, precsym in rules:
            rhs = " ".join(syms) if syms else "%empty"
            if precsym:
                rhs += " %prec " + precsym
            act = " { E(%d) }" % entry if entry >= 0 else ""
            f.write("%s : %s%s ;\n" % (lhs, rhs, act))
        f.write("%%\n")


def c_array(text, name):
    m = re.search(r"static const \w+ " + name + r"\[\] =\s*\{(.*?)\};", text, re.S)
    if not m:
        fail("table %s not found in bison output" % name)
    body = re.sub(r"/\*.*?\*/", "", m.group(1), flags=re.S)
    return [int(x) for x in body.replace("\n", " ").split(",") if x.strip()]


def c_define(text, name):
    m = re.search(r"#define " + name + r"\s+\(?(-?\d+)\)?", text)
    if not m:
        fail("constant %s not found in bison output" % name)
    return int(m.group(1))


def rule_entries(text, nrules):
    """Entry of each bison rule, read back from the generated actions."""
    entries = [-1] * (nrules + 1)
    for m in re.finditer(r"case (\d+):[^\n]*\n(?:#line[^\n]*\n)?\s*\{ E\((\d+)\) \}", text):
        entries[int(m.group(1))] = int(m.group(2))
    return entries


def emit_c(out, tokens, tables, consts, entries):
    def arr(ctype, name, values, per=12):
        lines = []
        for i in range(0, len(values), per):
            lines.append("    " + ", ".join(str(v) for v in values[i:i + per]) + ",")
        out.write("const %s %s[%d] = {\n%s\n};\n\n" % (ctype, name, max(len(values), 1),
                                                     "\n".join(lines) if lines else "    0"))

    out.write("/* Generated by tools/gen_morvex_tables.py from scorecode/grammar/morvex.y.\n"
              " * Do not edit: change the grammar and rebuild. */\n")
    out.write('#include "scorecode/cl_grammar.h"\n\n')
    # vocabulary: a length byte and the text, per terminal
    vocab = []
    offsets = []
    for name, code, text in tokens:
        raw = text.encode("ascii")
        offsets.append(len(vocab))
        vocab.append(len(raw))
        vocab.extend(raw)
    arr("unsigned char", "cl_morvex_vocabulary", vocab, 16)
    arr("int16_t", "cl_morvex_vocab_offsets", offsets)
    arr("int16_t", "cl_morvex_terminal_codes", [t[1] for t in tokens])
    # a word terminal may stand for a name where the parser cannot take it
    fallback = []
    for idx, (name, code, text) in enumerate(tokens):
        fallback.append(1 if code >= 37 and re.match(r"^[A-Z_][A-Z0-9_]*$", text) and text != "$$$" else 0)
    arr("unsigned char", "cl_morvex_name_fallback", fallback, 16)
    for key in ("pact", "defact", "pgoto", "defgoto", "table", "check"):
        arr("int16_t", "cl_morvex_" + key, tables[key])
    rules = []
    for r in range(len(tables["r1"])):
        rules.extend([tables["r1"][r], tables["r2"][r], entries[r] if r < len(entries) else -1])
    arr("int16_t", "cl_morvex_rules", rules, 12)
    limits = [consts["YYFINAL"], consts["YYLAST"], consts["YYNTOKENS"], consts["YYNNTS"],
              consts["YYNRULES"], consts["YYNSTATES"], consts["YYPACT_NINF"],
              consts["YYTABLE_NINF"], len(tables["translate"])]
    arr("int16_t", "cl_morvex_limits", limits + tables["translate"])


def main():
    if len(sys.argv) < 4:
        fail("usage: gen_morvex_tables.py GRAMMAR OUT_C WORKDIR [BISON]")
    grammar, out_c, work = sys.argv[1:4]
    bison = sys.argv[4] if len(sys.argv) > 4 else "bison"
    tokens, prec, rules, expect_rr = read_grammar(grammar)
    if len(tokens) != 98:
        fail("the vocabulary must have 98 terminals, found %d" % len(tokens))
    # every semantic entry of the table is carried by some production
    carried = set(e for r in rules for e in r[2])
    missing = [e for e in range(96) if e not in carried]
    if missing:
        fail("semantic entries carried by no production: %s" % ", ".join(map(str, missing)))
    chained = chain(rules)
    os.makedirs(work, exist_ok=True)
    y = os.path.join(work, "morvex_chained.y")
    c = os.path.join(work, "morvex_chained.tab.c")
    write_bison(tokens, prec, chained, y)
    r = subprocess.run([bison, "-Werror=conflicts-sr", "-Wconflicts-rr",
                        "-o", c, y], capture_output=True, text=True)
    if r.returncode != 0:
        fail("bison failed:\n" + r.stderr)
    m = re.search(r"(\d+) reduce/reduce conflicts?", r.stderr)
    found_rr = int(m.group(1)) if m else 0
    if found_rr != expect_rr:
        fail("reduce/reduce conflicts: %d found, %d expected\n%s" % (found_rr, expect_rr, r.stderr))
    text = open(c).read()
    tables = {}
    for key, name in (("pact", "yypact"), ("defact", "yydefact"), ("pgoto", "yypgoto"),
                      ("defgoto", "yydefgoto"), ("table", "yytable"), ("check", "yycheck"),
                      ("r1", "yyr1"), ("r2", "yyr2"), ("translate", "yytranslate")):
        tables[key] = c_array(text, name)
    consts = {}
    for name in ("YYFINAL", "YYLAST", "YYNTOKENS", "YYNNTS", "YYNRULES", "YYNSTATES",
                 "YYPACT_NINF", "YYTABLE_NINF"):
        consts[name] = c_define(text, name)
    entries = rule_entries(text, consts["YYNRULES"])
    # every chained production with an entry must have been found again
    want = sum(1 for rr in chained if rr[2] >= 0)
    got = sum(1 for e in entries if e >= 0)
    if want != got:
        fail("rule entries: expected %d, read back %d" % (want, got))
    tmp = out_c + ".tmp"
    with open(tmp, "w") as out:
        emit_c(out, tokens, tables, consts, entries)
    os.replace(tmp, out_c)


if __name__ == "__main__":
    main()

// The writers on their own: a symbol table built by hand as pass 1 would
// leave it, file references in a temporary directory, and the tools that
// check what was written (gcc, xmllint, javac).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host_fixture.h"
#include "scorecode/cl_writer.h"


inline std::string slurp_file(const std::string &file)
{
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline size_t count_of(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

// Runs a shell command; its output (stdout and stderr) goes to `out`.
inline int shell(const std::string &cmd, std::string *out = nullptr, const std::string &dir = "/tmp")
{
    std::string file = dir + "/shell.out";
    int rc = std::system((cmd + " > '" + file + "' 2>&1").c_str());
    if (out)
        *out = slurp_file(file);
    return rc;
}

class WriterTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        char tmpl[] = "/tmp/cwriterXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        st->pass1 = 0;
        st->pass2 = 1;
    }
    void TearDown() override
    {
        if (st->outfile)
            cl_close_output();
        EXPECT_EQ(hs_files_open(), 0);
        std::system(("rm -rf '" + dir + "'").c_str());
        StateTest::TearDown();
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }
    void write(const std::string &name, const std::string &text) const { std::ofstream(path(name)) << text; }
    std::string read(const std::string &name) const { return slurp_file(path(name)); }
    // Assigns a file reference to a file of the temporary directory.
    void assign(const char *fileref, const std::string &name) const
    {
        hs_fileref_assign(fileref, path(name).c_str());
    }

    // A variable as pass 1 leaves it (prefixed name when prefixing is on).
    cl_symbol *var(const char *name, char type, char scope, int refs = 1, int assigned = 0, int length = 0)
    {
        int created = 0;
        cl_symbol *s = cl_findsym(name, (int)std::strlen(name), &created);
        s->kind = 'n';
        s->used_as_name = 'n';
        s->type = (uint8_t)type;
        s->scope = (uint8_t)scope;
        s->refs = refs;
        s->assigned = assigned;
        s->length = (uint16_t)(length ? length : 32);
        if (created && st->opt_prefix)
            setaltname(s);
        return s;
    }
    // A record of one of the name lists (INVARS, TARGET, formats).
    cl_symbol *listed(cl_tree *tree, const char *name, const char *description = nullptr, char pad = ' ')
    {
        auto *rec = static_cast<cl_symbol *>(vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192));
        std::memset(rec, 0, CL_SYMBOL_SIZE);
        std::memset(rec->name, pad, CL_NAME_KEYLEN);
        std::memcpy(rec->name, name, std::strlen(name));
        if (description) {
            auto *d = static_cast<char *>(vmalcp_handler(st->sympool, std::strlen(description) + 1, 8192));
            std::strcpy(d, description);
            rec->description = d;
        }
        return static_cast<cl_symbol *>(ztrebld(tree, rec, CL_NAME_KEYLEN, CL_NAME_KEYPOS));
    }
    void invar(const char *name, const char *description = nullptr) { listed(&st->invars, name, description); }
    // The counts the post-pass sets.
    void count()
    {
        st->ninputs = st->noutputs = 0;
        cl_symbol *s;
        while ((s = static_cast<cl_symbol *>(ztreord(&st->symbols))) != nullptr) {
            st->ninputs += cl_is_input(s);
            st->noutputs += cl_is_output(s);
        }
    }

    // The model of most tests: inputs AGE (numeric) and B (character, 12),
    // outputs NAME_OUT (character, 8) and P_X, the automatic TMP and the
    // output TMP2 that has no UDF.
    void model()
    {
        invar("B", "Bee */ stuff ]]> end");
        invar("AGE", "Age &amp; rate");
        var("AGE", 'n', 0, 2);
        var("B", 'c', 0, 2, 0, 12);
        var("P_X", 'n', 'o', 1, 1);
        var("NAME_OUT", 'c', 'o', 1, 1, 8);
        var("TMP", 'n', 'a', 2, 1);
        var("TMP2", 'n', 'o', 1, 1);
        count();
    }

    // Writes the whole C file: preface, a body, postface.
    std::string c_file(const std::string &body_lines)
    {
        assign("CSCORE", "score.c");
        EXPECT_EQ(open_c_outfile("CSCORE  "), 0);
        prnt_c_preface();
        std::istringstream body(body_lines);
        for (std::string l; std::getline(body, l);) {
            fmtstr("%s", l.c_str());
            pbuf(1);
        }
        prnt_c_postface();
        EXPECT_EQ(cl_close_output(), 0);
        return read("score.c");
    }

    // Compiles C files of the temporary directory with the stand-in headers.
    bool cc(const std::string &files, const std::string &exe, std::string *log)
    {
        std::string rt = runtime_dir();
        std::string cmd = "cd '" + dir + "' && gcc -std=c99 -Wall -Werror=implicit-function-declaration -I'" +
                          rt + "' " + files + " -lm -o " + exe;
        return shell(cmd, log, dir) == 0;
    }

    std::string dir;
};

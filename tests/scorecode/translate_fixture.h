// Runs the MORVEX procedure in the stand-in host on a piece of score code and
// compiles what it writes: the C is built with gcc against the stand-in
// host's "cscore.h", "csparm.h" and helper routines (hostsim/runtime), run
// with given inputs, and its outputs are read back by variable name.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "hostsim/hs_tokenizer.h"


struct MorvexRun {
    int status = -1;
    std::string c;
};

class TranslateTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        char tmpl[] = "/tmp/morvexXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        HostTest::TearDown();
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    void write(const std::string &name, const std::string &text) const
    {
        std::ofstream(path(name)) << text;
    }

    static std::string slurp(const std::string &file)
    {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // PROC MORVEX <options>; <statements> RUN;  with INSCORE holding `score`
    // and INVARS holding `invars` (one name per line).
    MorvexRun run(const std::string &options, const std::string &score, const std::string &invars = "",
                  const std::string &statements = "")
    {
        write("inscore.txt", score);
        write("invars.txt", invars);
        hs_fileref_assign("INSCORE", path("inscore.txt").c_str());
        hs_fileref_assign("INVARS", path("invars.txt").c_str());
        hs_fileref_assign("CSCORE", path("cscore.c").c_str());
        std::string job = "PROC MORVEX " + options + ";\n" + statements + "RUN;\n";
        hs_job_source(job.c_str());
        hs_job_first_token();
        MorvexRun r;
        r.status = hs_run_entry(pcn_CODELOOM.ep);
        r.c = slurp(path("cscore.c"));
        return r;
    }

    struct Var {
        std::string name;
        int index;
        bool chr;
    };

    // Variables mapped by the #define lines of the generated C.
    static std::vector<Var> mapped(const std::string &c, const std::string &side)
    {
        std::vector<Var> out;
        std::regex re("#define (\\w+) +" + side + "\\[(\\d+)\\]\\.data\\.(fnum|str)");
        for (std::sregex_iterator it(c.begin(), c.end(), re), end; it != end; ++it)
            out.push_back({(*it)[1], std::stoi((*it)[2]), (*it)[3] == "str"});
        return out;
    }

    static std::string prefixless(const std::string &name, const std::string &prefix)
    {
        return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
    }

    // Compiles the C (once for the same text and prefix) and runs score()
    // once; inputs and outputs by plain name (numbers as text, "." for a
    // missing value). Outputs come back without trailing blanks.
    std::map<std::string, std::string> execute(const std::string &c, const std::map<std::string, std::string> &inputs,
                                               const std::string &prefix = "cs")
    {
        std::map<std::string, std::string> result;
        if (c != built_c || prefix != built_prefix) {
            built_c.clear();
            if (!build_harness(c, prefix))
                return result;
            built_c = c;
            built_prefix = prefix;
        }
        std::ostringstream in;
        for (const auto &kv : inputs)
            in << kv.first << "=" << kv.second << "\n";
        write("in.txt", in.str());
        std::string runcmd = "'" + path("prog") + "' '" + path("in.txt") + "' > '" + path("out.txt") + "'";
        if (std::system(runcmd.c_str()) != 0) {
            ADD_FAILURE() << "generated program failed";
            return result;
        }
        std::istringstream out(slurp(path("out.txt")));
        std::string line;
        while (std::getline(out, line)) {
            auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string v = line.substr(eq + 1);
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            result[line.substr(0, eq)] = v;
        }
        return result;
    }

    // The generated C with a main that reads NAME=VALUE lines for the
    // inputs and prints NAME=VALUE for the outputs; -Wall -Werror.
    bool build_harness(const std::string &c, const std::string &prefix)
    {
        std::string stub = runtime_dir();
        write("gen.c", c);
        std::ostringstream h;
        h << "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include \"cscore.h\"\n"
          << "#include \"csparm.h\"\n"
          << "void score(PARM *indata, PARM *outdata);\n"
          << "static const struct { const char *name; int index, chr; } ins[] = {\n";
        for (const Var &v : mapped(c, "indata"))
            h << "  {\"" << prefixless(v.name, prefix) << "\", " << v.index << ", " << v.chr << "},\n";
        h << "  {0, 0, 0}};\n"
          << "static char buf[128][256];\nint main(int argc, char **argv) {\n  PARM in[64], out[64];\n"
          << "  for (int i = 0; i < 64; i++) { in[i].data.fnum = MISSING; out[i].data.fnum = MISSING;\n"
          << "    memset(buf[i], 0, 256); memset(buf[64 + i], 0, 256);\n"
          << "    in[i].data.str = buf[i]; out[i].data.str = buf[64 + i]; }\n"
          << "  FILE *f = argc > 1 ? fopen(argv[1], \"r\") : 0;\n  char line[300];\n"
          << "  while (f && fgets(line, sizeof line, f)) {\n"
          << "    line[strcspn(line, \"\\n\")] = 0;\n    char *eq = strchr(line, '=');\n"
          << "    if (!eq) continue;\n    *eq = 0;\n"
          << "    for (int i = 0; ins[i].name; i++) {\n"
          << "      if (strcmp(ins[i].name, line) != 0) continue;\n"
          << "      if (ins[i].chr) strcpy(in[ins[i].index].data.str, eq + 1);\n"
          << "      else in[ins[i].index].data.fnum = strcmp(eq + 1, \".\") == 0 ? MISSING : strtod(eq + 1, 0);\n"
          << "    }\n  }\n  if (f) fclose(f);\n"
          << "  score(in, out);\n";
        for (const Var &v : mapped(c, "outdata")) {
            std::string n = prefixless(v.name, prefix);
            if (v.chr)
                h << "  printf(\"" << n << "=%s\\n\", out[" << v.index << "].data.str);\n";
            else
                h << "  if (ismiss(out[" << v.index << "].data.fnum)) printf(\"" << n
                  << "=.\\n\"); else printf(\"" << n << "=%.10g\\n\", out[" << v.index << "].data.fnum);\n";
        }
        h << "  return 0;\n}\n";
        write("harness.c", h.str());
        std::string cmd = "gcc -std=c99 -Wall -Werror -I'" + stub + "' '" + path("gen.c") + "' '" + path("harness.c") +
                          "' '" + stub + "/csrt.c' -lm -o '" + path("prog") + "' 2> '" + path("cc.err") + "'";
        if (std::system(cmd.c_str()) != 0) {
            ADD_FAILURE() << "generated C does not compile:\n" << slurp(path("cc.err")) << "\n--- C ---\n" << c;
            return false;
        }
        return true;
    }

    // Compiles the C with a main of the test's own and returns what it prints.
    std::string run_with_main(const std::string &c, const std::string &main_text)
    {
        std::string stub = runtime_dir();
        write("gen.c", c);
        write("main.c", "#include <stdio.h>\n#include <string.h>\n#include \"cscore.h\"\n" + main_text);
        std::string cmd = "gcc -std=c99 -w -I'" + stub + "' '" + path("gen.c") + "' '" + path("main.c") + "' '" +
                          stub + "/csrt.c' -lm -o '" + path("prog") + "' 2> '" + path("cc.err") + "' && '" +
                          path("prog") + "' > '" + path("out.txt") + "'";
        if (std::system(cmd.c_str()) != 0) {
            ADD_FAILURE() << "generated C does not compile or run:\n" << slurp(path("cc.err")) << "\n" << c;
            return "";
        }
        return slurp(path("out.txt"));
    }

    std::string dir;
    std::string built_c, built_prefix; // what ./prog was built from
};

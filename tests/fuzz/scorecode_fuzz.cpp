// Score code through the MORVEX procedure in the stand-in host. Input: a
// byte choosing the stand-in translator's behaviour, one after how many
// allocations the host's memory runs out (0: never), then the PROC
// statement's options on the first line, the INVARS lines up to a line
// "%%", and the score code.
// Contract: the procedure ends (successfully or with an error status) and
// leaves the host holding no pool, memory block or open file of its own,
// with no bad free and every service called under its own identifier.
#include "hostsim/hostsim.h"
#include "hostsim/hs_tokenizer.h"
#include "hostsim/tovpdtj.h"
#include "scorecode/cl_module.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Made once per process and cached in the static string, so every input writes into the same
// directory and overwrites the previous input's files; the directory is removed at exit.
std::string work_directory() {
    static std::string dir;
    if (dir.empty()) {
        char name[] = "/tmp/fuzz-scorecodeXXXXXX";
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // rather than a pointer to a literal; a null return stops the run.
        if (!mkdtemp(name))
            fuzz::broken("cannot make a working directory");
        dir = name;
        // The lambda captures nothing yet can read dir because dir is a static local; the quotes
        // keep the generated path a single shell word.
        std::atexit([] { std::system(("rm -rf '" + dir + "'").c_str()); });
    }
    return dir;
}

void write_file(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the host opens it; a failed write is not reported.
    std::ofstream(path, std::ios::binary) << text;
}

const void* start_linked_module(cl_word** anchor, void* pidb) { return mcn_main(anchor, pidb); }

}  // namespace

namespace fuzz {

// Splits the input, writes the two input files, sets up a fresh host, runs the procedure, then
// reads the host's counters before shutting it down.
void fuzz_one(input& in) {
    const int translator = in.byte() % 3;
    const unsigned fail_after = in.byte();
    const std::string text = in.rest();
    std::size_t line_end = text.find('\n');
    // The options are the text up to the first newline, or all of it: "CCODE\nAGE\n%%\nP = AGE;\n"
    // gives options "CCODE", INVARS "AGE\n" and score "P = AGE;\n".
    std::string options = text.substr(0, line_end == std::string::npos ? text.size() : line_end);
    // Such inputs are dropped: a NUL would cut the job text short once it passes through c_str().
    if (options.size() > 200 || options.find('\0') != std::string::npos)
        return;
    std::string rest = line_end == std::string::npos ? std::string() : text.substr(line_end + 1);
    // The first "%%\n" anywhere in the rest splits it, even in mid-line; without one, all of the
    // rest is score code and INVARS is empty.
    std::size_t split = rest.find("%%\n");
    const std::string invars = split == std::string::npos ? std::string() : rest.substr(0, split);
    const std::string score = split == std::string::npos ? rest : rest.substr(split + 3);

    const std::string dir = work_directory();
    write_file(dir + "/inscore.txt", score);
    write_file(dir + "/invars.txt", invars);
    hs_init();
    hs_start_module(start_linked_module);
    hs_option_int("LINESIZE", 120);
    // Only inscore.txt and invars.txt are written by this code; the other eight filerefs name
    // files in the same directory.
    const char* const refs[][2] = {{"INSCORE", "inscore.txt"}, {"INVARS", "invars.txt"}, {"CSCORE", "cscore.c"},
                                   {"CSFMT", "csfmt.txt"},     {"DB2UDFC", "udf.c"},     {"CSXML", "cs.xml"},
                                   {"TRELVOX", "Score.java"},  {"SRCODE", "SR.java"},    {"JSFMT", "jsfmt.txt"},
                                   {"JCLASXML", "j.xml"}};
    for (const auto& r : refs)
        hs_fileref_assign(r[0], (dir + "/" + r[1]).c_str());
    hs_tovpdtj_install(translator);
    // For options "CCODE XMLFILE" the job reads "PROC MORVEX CCODE XMLFILE;\nRUN;\n".
    const std::string job = "PROC MORVEX " + options + ";\nRUN;\n";
    hs_job_source(job.c_str());
    hs_job_first_token();
    // A fail_after of 0 leaves injection off; otherwise the limit is three allocations per unit,
    // so the seed's 40 gives 120 and the byte's range gives 3 to 765.
    if (fail_after)
        hs_fail_allocs_after(static_cast<long>(fail_after) * 3);
    const int status = hs_run_entry(pcn_CODELOOM.ep);
    hs_fail_allocs_after(-1);
    if (std::getenv("FUZZ_TRACE")) {
        std::fprintf(stderr, "status %d\n", status);
        for (int i = 0; i < hs_log_count(); i++)
            std::fprintf(stderr, "log %d: %s\n", hs_log_line(i)->severity, hs_log_line(i)->text);
    }
    // Each nonzero counter adds its count to the message; the counters are read before
    // hs_shutdown, and broken is called only after it, so the host is shut down even for a failing
    // input.
    std::ostringstream held;
    if (hs_pools_alive())
        held << hs_pools_alive() << " pools ";
    if (hs_memmgr_live())
        held << hs_memmgr_live() << " memory blocks ";
    if (hs_files_open())
        held << hs_files_open() << " open files ";
    if (hs_bad_frees())
        held << hs_bad_frees() << " bad frees ";
    if (hs_callid_mismatches())
        held << hs_callid_mismatches() << " calls under another identifier ";
    hs_shutdown();
    if (!held.str().empty())
        broken("the procedure left the host with " + held.str());
}

// Only an empty score is treated as fatal; an unreadable invars file leaves INVARS empty in the
// seeds that use it.
void write_seeds() {
    std::ifstream score_file(std::string(TERMKIT_SOURCE_DIR) + "/samples/credit/score.txt");
    std::ifstream invars_file(std::string(TERMKIT_SOURCE_DIR) + "/samples/credit/invars.txt");
    std::stringstream score, invars;
    score << score_file.rdbuf();
    invars << invars_file.rdbuf();
    if (score.str().empty())
        broken("the sample score code cannot be read");
    auto job = [](unsigned translator, unsigned fail_after, const std::string& options, const std::string& vars,
                  const std::string& code) {
        // Builds the same layout that fuzz_one splits: two bytes, the options line, the INVARS
        // lines, "%%\n", then the code.
        return byte(translator) + byte(fail_after) + options + "\n" + vars + "%%\n" + code;
    };
    seed("sample-c", job(0, 0, "CCODE XMLFILE UDF_DB2 CBTABLE", invars.str(), score.str()));
    seed("sample-java", job(0, 0, "JCODE XML PACKAGE='com.example.credit'", invars.str(), score.str()));
    seed("sample-out-of-memory", job(0, 40, "CCODE XMLFILE", invars.str(), score.str()));
    seed("java-translator-fails", job(2, 0, "JCODE", "AGE\n", "P = AGE;\n"));
    // Mixes arrays, loops, SELECT, functions and a comment with the incomplete assignment "Q = AGE
    // + ;".
    const std::string model =
        "* TARGET : P_B;\nLENGTH S $8;\nARRAY W{3} W1-W3;\nDO I = 1 TO 3; W{I} = I * AGE; END;\n"
        "IF AGE > 30 AND NOT MISSING(B) THEN P_B = MAX(AGE, B, 1) ** 2;\nELSE P_B = INT(AGE / 2);\n"
        "SELECT; WHEN (AGE < 10) S = 'young'; OTHERWISE S = SUBSTR(PUT(AGE, BEST12.), 1, 3); END;\n"
        "/* a comment with */ T = DMNORM(S, 8); Q = AGE + ;\nR = UPCASE(TRIM(S)) || 'x';\n";
    seed("statements", job(0, 0, "CCODE PARMLIST", "AGE Age in years\nB\n", model));
    seed("statements-udf", job(1, 0, "CCODE UDF_DB2", "AGE\nB\n", model));
    const std::string texts =
        "LENGTH S $8 T $3;\nARRAY C{2} $ 4 _TEMPORARY_;\nARRAY V{2} $ 6 V1 V2;\nC{1} = UPCASE(S);\n"
        "V{2} = C{1};\nIF 'AB' = SUBSTR(S, 1, 2) OR C{1} NE V{2} THEN GOTO L;\nT = PUT(AGE, 5.1);\n"
        "L: DO WHILE (TRIM(S) < 'Z' AND AGE < 3); AGE = AGE + 1; END;\nSUBSTR(S, 2) = 'Q';\nN: K + 1;\n";
    seed("texts-arrays-labels", job(0, 0, "CCODE", "AGE\nS\n", texts));
    seed("texts-arrays-labels-java", job(0, 0, "JCODE", "AGE\nS\n", texts));
}

}  // namespace fuzz

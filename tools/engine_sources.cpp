// The entity engine's sources: the catalog through the tests' catalog
// writer, the rest through the writer of the engine's test installation, so
// that the sample and the engine tests read one set of sources.
#include "tools/resource_compiler.h"

#ifdef RESOURCE_COMPILER_ENGINE
#include "tests/support/engine/english_fixture.h"
#include "tests/support/resources/name_catalog_writer.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace resource_compiler {

#ifndef RESOURCE_COMPILER_ENGINE
std::string compile_catalog(const std::string& file, const std::string&) {
    throw source_error(file, 0, "the compiler was built without the tests' writers (TERMKIT_TESTS=OFF)");
}
std::vector<compiled_file> compile_engine(const std::string& file, const std::string&) {
    throw source_error(file, 0, "the compiler was built without the tests' writers (TERMKIT_TESTS=OFF)");
}
#else

std::string compile_catalog(const std::string& file, const std::string& text) {
    try {
        return velnor_test::write_name_catalog(velnor_test::parse_catalog_source(text));
    } catch (const std::exception& e) {
        throw source_error(file, 0, e.what());
    }
}

std::vector<compiled_file> compile_engine(const std::string& file, const std::string& language) {
    namespace fs = std::filesystem;
    if (language != "english")
        throw source_error(file, 0, "there are no engine sources for the language " + language);
    std::string scratch = (fs::temp_directory_path() / "compile_resources.XXXXXX").string();
    if (!mkdtemp(scratch.data()))
        throw source_error(file, 0, "cannot make a scratch directory");
    std::vector<compiled_file> out;
    std::error_code ignored;
    try {
        velnor_test::write_english_installation(scratch);
        for (const fs::directory_entry& e : fs::directory_iterator(scratch)) {
            const std::string name = e.path().filename().string();
            if (name == language + ".nc")  // from the readable L.catalog
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out.push_back({name, bytes.str(), file});
        }
    } catch (const std::exception& e) {
        fs::remove_all(scratch, ignored);
        throw source_error(file, 0, e.what());
    }
    fs::remove_all(scratch, ignored);
    std::sort(out.begin(), out.end(), [](const compiled_file& a, const compiled_file& b) { return a.name < b.name; });
    return out;
}

#endif

}  // namespace resource_compiler

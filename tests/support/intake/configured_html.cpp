/*
 * Writes an installation directory holding an HTML config and a language-encoding names file, both
 * as cp_1252 bytes. It then builds a file accessor over that directory and a single-threaded
 * platform over the accessor, and configured HTML generators are made from these.
 */
#include "tests/support/intake/configured_html.h"

namespace velnor_test {

config_markup standard_names_file() {
    config_markup file;
    file.open("language-list")
        .list("english").item("en").item("english").close()
        .list("french").item("fr").item("french").close()
        .list("japanese").item("ja").item("japanese").close()
        .close()
        .open("encoding-list")
        .list("utf_8").item("utf-8").close()
        .list("cp_1252").item("windows-1252").close()
        .close();
    return file;
}

configured_html_kit::configured_html_kit(const config_markup& html, const config_markup& names) {
    tree.write("default.html-config", html.bytes(config_encoding::cp_1252));
    tree.write("default.language-encoding-config", names.bytes(config_encoding::cp_1252));
    files.reset(new velnor::file_accessor(tree.root().c_str()));
    // The platform is built after the accessor it is given; because it is declared after the
    // accessor, it is also destroyed before the accessor, allocator and tree.
    platform.reset(new velnor::platform_implementation(memory, *files, velnor::single_threading_option));
}

html_generator_ptr configured_html_kit::generator(velnor::byte_stream_interface& stream, unsigned long block_size,
                                                  bool ignore_lang_attributes) {
    // Handed out in a pointer whose deleter calls delete_html_generator.
    return html_generator_ptr(
        velnor::make_html_generator(configuration, *platform, stream, block_size, false, ignore_lang_attributes));
}

}  // namespace velnor_test

// Documents through the plug-in's term and group requests, as a host hands
// them over: the small English and Japanese installation of the plug-in
// tests, resources created for one of four output encodings, any request
// language, encoding and flags. Input: a byte for the request and the output
// encoding, one for the request's language and encoding, one for the flags,
// then the document (at most 4 KB).
// Contract: a request returns NULL, a failure record with its message, or a
// well-formed list: every term and parent at most 256 bytes and free of the
// control bytes that the output check replaces, every tag NUL-terminated at
// its length, every offset inside the document, every group with members.
// Leaks are libFuzzer's to find.
#include "plugin/termkit.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/plugin/plugin_installation.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

const char* const outputs[] = {"utf_8", "shift_jis", "cp_1252", "euc_jp"};
const char* const languages[] = {"english", "japanese", "x"};
const char* const encodings[] = {"utf_8", "cp_1252", "shift_jis", "euc_jp", "utf_16", "x"};

struct request {
    const char* name;
    term_request_fn call;
    bool groups;
};
const request requests[] = {{"StemmingTag", StemmingTag, false},     {"StemmingNoTag", StemmingNoTag, false},
                            {"NoStemmingTag", NoStemmingTag, false}, {"NoStemmingNoTag", NoStemmingNoTag, false},
                            {"MaxGroups", MaxGroups, true},          {"SubGroups", SubGroups, true}};

// The installation, and the output encoding its resources were last
// created for; created again only when an input asks for another one.
class resources {
public:
    resources() {
        s_dir.add(plugin_test::small_english());
        s_dir.add(plugin_test::small_japanese());
    }
    ~resources() { freeList(deleteResources()); }

    void use(const char* output) {
        if (s_output == output)
            return;
        char* failure =
            createResources(nullptr, const_cast<char*>("english"), const_cast<char*>(output), s_dir.root(), nullptr);
        if (failure) {
            std::string message = reinterpret_cast<RETURN_INFO*>(failure)->tag;
            freeList(failure);
            fuzz::broken("createResources for " + std::string(output) + ": " + message);
        }
        s_output = output;
    }

private:
    plugin_test::installation s_dir;
    const char* s_output = nullptr;
};

resources& installed() {
    static resources r;
    return r;
}

void check_bytes(const char* what, const char* bytes, int length) {
    if (length < 0 || length > 256)
        fuzz::broken(std::string(what) + " length " + std::to_string(length));
    if (length > 0 && !bytes)
        fuzz::broken(std::string(what) + " NULL with length " + std::to_string(length));
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) < 0x20)
            fuzz::broken(std::string(what) + " holds control byte " + std::to_string(bytes[i]));
}

void check_records(const RETURN_INFO* r, const std::string& document, bool member) {
    for (; r; r = r->next) {
        if (r->term_l == -1)
            fuzz::broken("a failure record inside a list");
        check_bytes("term", r->term, r->term_l);
        check_bytes("pterm", r->pterm, r->pterm_l);
        if (member && r->pterm)
            fuzz::broken("a group member with a parent");
        if (r->tag ? std::strlen(r->tag) != static_cast<std::size_t>(r->tag_l) : r->tag_l != -1)
            fuzz::broken("tag_l " + std::to_string(r->tag_l) + " does not match its tag");
        if (r->attr != 0 && r->attr != 1 && r->attr != 2 && r->attr != 4)
            fuzz::broken("attr " + std::to_string(r->attr));
        if (r->offset > document.size())
            fuzz::broken("offset " + std::to_string(r->offset) + " past the document");
    }
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned which = in.byte();
    const unsigned where = in.byte();
    const unsigned bits = in.byte();
    std::string document = in.rest();
    if (document.size() > 4096)
        document.resize(4096);

    const request& req = requests[(which & 0x0F) % 6];
    installed().use(outputs[(which >> 4) % 4]);
    const char* language = languages[(where & 0x0F) % 3];
    const char* encoding = encodings[(where >> 4) % 6];
    int flags = 0;
    if (bits & 1)
        flags |= TERMKIT_MULTIWORD;
    if (bits & 2)
        flags |= TERMKIT_TAGS;
    if (bits & 4)
        flags |= TERMKIT_TAGS_2;
    if (bits & 8)
        flags |= TERMKIT_KIT_TAGS;

    char* list = req.call(document.empty() ? nullptr : &document[0], static_cast<int>(document.size()),
                          const_cast<char*>(language), const_cast<char*>(encoding), flags);
    const RETURN_INFO* head = reinterpret_cast<RETURN_INFO*>(list);
    if (head && head->term_l == -1) {
        if (!head->tag || std::strlen(head->tag) != static_cast<std::size_t>(head->tag_l) || head->next)
            broken(std::string(req.name) + ": a malformed failure record");
        freeList(list);
        return;
    }
    if (req.groups) {
        for (const GROUP_INFO* g = reinterpret_cast<GROUP_INFO*>(list); g; g = g->next) {
            if (!g->members)
                broken(std::string(req.name) + ": a group without members");
            check_records(g->members, document, true);
        }
        freeList2(list);
    } else {
        check_records(head, document, false);
        freeList(list);
    }
}

void write_seeds() {
    const std::string english = "The dogs ran. A cat sat on the mat!\n\nDogs bark; Mr. Smith's dog-house.";
    // 日本語を分析 in UTF-8 and Shift-JIS.
    const std::string japanese_utf8 = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x82\x92\xe5\x88\x86\xe6\x9e\x90";
    const std::string japanese_sjis = "\x93\xfa\x96\x7b\x8c\xea\x82\xf0\x95\xaa\x90\xcd";
    seed("stemming_english", byte(0x00) + byte(0x00) + byte(0x03) + english);
    seed("groups_english", byte(0x04) + byte(0x00) + byte(0x00) + english);
    seed("no_stemming_cp1252_out", byte(0x22) + byte(0x10) + byte(0x0B) + english + "\xe9t\xe9");
    seed("stemming_japanese", byte(0x10) + byte(0x01) + byte(0x02) + japanese_utf8);
    seed("groups_japanese_sjis", byte(0x15) + byte(0x21) + byte(0x02) + japanese_sjis);
    seed("controls", byte(0x00) + byte(0x00) + byte(0x02) + raw("\x01\x02 dogs\x1f ran\x7f"));
}

}  // namespace fuzz

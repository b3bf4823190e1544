// The plain XML reader against expat: on every document it accepts it must
// make the same calls, however the document is cut into pieces; anything
// else it must leave to expat.
#include "formats/workbook/PlainXml.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <string>

using workbook::PlainXmlReader;
using workbook::XmlEvents;

namespace {

// The calls as one text; adjacent texts are joined (readers may cut them).
class Trace : public XmlEvents {
public:
    std::string calls;
    void OnStartElement(const char* name, const char** atts) override
    {
        calls += std::string("<") + name;
        for (int i = 0; atts[i]; i += 2)
            calls += std::string(" ") + atts[i] + "=[" + atts[i + 1] + "]";
        calls += ">";
    }
    void OnEndElement(const char* name) override { calls += std::string("</") + name + ">"; }
    void OnText(const char* s, int len) override { calls += "{" + std::string(s, size_t(len)) + "}"; }
    bool Stopped() const override { return false; }

    // Joins "}{" left by cut texts.
    std::string Joined() const
    {
        std::string out = calls;
        for (size_t p; (p = out.find("}{")) != std::string::npos;)
            out.erase(p, 2);
        return out;
    }
};

// Expat's calls, the way the workbook reader sets it up; empty on an error.
std::string ExpatCalls(const std::string& doc)
{
    Trace t;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &t);
    XML_SetElementHandler(
        p, [](void* ud, const XML_Char* n, const XML_Char** a) { static_cast<Trace*>(ud)->OnStartElement(n, a); },
        [](void* ud, const XML_Char* n) { static_cast<Trace*>(ud)->OnEndElement(n); });
    XML_SetCharacterDataHandler(p, [](void* ud, const XML_Char* s, int len) { static_cast<Trace*>(ud)->OnText(s, len); });
    bool ok = XML_Parse(p, doc.data(), int(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok ? t.Joined() : std::string();
}

// The reader's calls with the document cut at `cut`; the result of the
// last piece in `result`.
std::string ReaderCalls(const std::string& doc, size_t cut, PlainXmlReader::Result& result)
{
    Trace t;
    PlainXmlReader reader(t);
    result = reader.Feed(doc.data(), cut, false);
    if (result == PlainXmlReader::Result::More)
        result = reader.Feed(doc.data() + cut, doc.size() - cut, true);
    return t.Joined();
}

const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

}  // namespace

TEST(PlainXmlReader, MakesExpatsCallsWhereverTheDocumentIsCut)
{
    const std::string docs[] = {
        std::string(kDecl) +
            "<worksheet xmlns=\"urn:x\" xmlns:r=\"urn:r\"><sheetData><row r=\"1\" spans=\"1:2\">"
            "<c r=\"A1\" s=\"1\" t=\"s\"><v>12</v></c><c r=\"B1\"><v>-1.5E-3</v></c><c r=\"C1\"/></row>"
            "</sheetData></worksheet>\r\n",
        // no declaration; single quotes, spaces around '=', before '>' and '/>'
        "<w><c r = 'A1'  t='inlineStr' ><is><t xml:space='preserve'> a </t></is></c ><e a=\"1\" /></w>",
        // predefined entities and character references in texts and values
        "<w a=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#xe9;\">x &amp; y &lt;z&gt; &#233;&#x20AC;&#x1F600;</w>",
        // UTF-8 text and values, '>' and ']' alone in text
        "<w v=\"Z\xC3\xBCrich\">\xE2\x82\xAC 5 > 4 ] ]] \xF0\x9F\x98\x80</w>",
        // line ends in text become LF; a character reference keeps CR
        "<w>a\r\nb\rc\nd&#13;e</w>\n",
        // prefixed names and deep nesting
        "<x:w xmlns:x=\"urn:x\"><x:a><x:b><x:c>1</x:c></x:b></x:a></x:w>",
        "<?xml version='1.0'?><w/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n<w>\t</w>\n\t ",
    };
    for (const std::string& doc : docs) {
        const std::string expected = ExpatCalls(doc);
        ASSERT_FALSE(expected.empty()) << doc;
        for (size_t cut = 0; cut <= doc.size(); ++cut) {
            PlainXmlReader::Result result;
            EXPECT_EQ(ReaderCalls(doc, cut, result), expected) << doc << " cut at " << cut;
            EXPECT_EQ(result, PlainXmlReader::Result::Done) << doc << " cut at " << cut;
        }
    }
}

TEST(PlainXmlReader, LeavesEverythingElseToExpat)
{
    struct Case {
        const char* what;
        std::string doc;
        bool wellFormed = false;
    };
    const Case cases[] = {
        // well-formed, but not what the reader reads
        {"comment", "<w><!-- note --><v>1</v></w>", true},
        {"CDATA", "<w><v><![CDATA[<a>&]]></v></w>", true},
        {"processing instruction", "<?xml version=\"1.0\"?><?pi x?><w/>", true},
        {"document type", "<!DOCTYPE w><w/>", true},
        {"byte order mark", "\xEF\xBB\xBF<w/>", true},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w/>", true},
        {"tab in a value", "<w a=\"x\ty\"/>", true},
        {"line break in a value", "<w a=\"x\ny\"/>", true},
        {"non-ASCII name", "<w\xC3\xA9/>", true},
        {"comment after the root", "<w/><!-- end -->", true},
        // faults: expat reports them
        {"mismatched end tag", "<w><v>1</w></v>"},
        {"repeated attribute", "<w a=\"1\" a=\"2\"/>"},
        {"missing space between attributes", "<w a=\"1\"b=\"2\"/>"},
        {"unclosed root", "<w><v>1</v>"},
        {"empty document", ""},
        {"two roots", "<w/><w/>"},
        {"text after the root", "<w/>x"},
        {"]]> in text", "<w>a]]>b</w>"},
        {"invalid UTF-8", "<w>\xFF</w>"},
        {"surrogate in UTF-8", "<w>\xED\xA0\x80</w>"},
        {"control character", std::string("<w>a\x01") + "</w>"},
        {"NUL byte", std::string("<w>a\0b</w>", 10)},
        {"undefined entity", "<w>&nbsp;</w>"},
        {"reference to a non-character", "<w>&#1;</w>"},
        {"bare ampersand", "<w>a & b</w>"},
        {"'<' in a value", "<w a=\"<\"/>"},
        {"unquoted value", "<w a=1/>"},
    };
    for (const Case& c : cases) {
        PlainXmlReader::Result result;
        ReaderCalls(c.doc, c.doc.size(), result);
        EXPECT_EQ(result, PlainXmlReader::Result::Unsupported) << c.what;
        EXPECT_EQ(ExpatCalls(c.doc).empty(), !c.wellFormed) << c.what;
    }
}

TEST(PlainXmlReader, NeverAcceptsWhatExpatRejects)
{
    // A sheet with bytes changed at random: whatever the reader reads to
    // the end, expat reads the same way.
    const std::string sheet = std::string(kDecl) +
                              "<w><r n=\"1\"><c r=\"A1\" t=\"s\"><v>1&amp;2</v></c><c r='B1'><is><t>a b</t></is></c>"
                              "</r></w>";
    const char bytes[] = "<>&;#x\"'/!?=:- \r\n\t\x01\x80\xC3\xA9\xFF" "a1]";
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string doc = sheet;
        for (int k = 1 + int(next() % 3); k > 0; --k)
            doc[next() % doc.size()] = bytes[next() % (sizeof(bytes) - 1)];
        PlainXmlReader::Result result;
        std::string calls = ReaderCalls(doc, next() % (doc.size() + 1), result);
        if (result == PlainXmlReader::Result::Done) {
            ++accepted;
            ASSERT_EQ(calls, ExpatCalls(doc)) << doc;
        }
    }
    EXPECT_GT(accepted, 300);
}

#include "utilities/xmlelement.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/tokenscanner.h"
#include "utilities/tsstring.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <numeric>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Deeper documents are read up to this depth; the elements below it are skipped, so a
// hostile file cannot exhaust the stack of the recursive copy, write and destruction.
constexpr std::size_t kMaxDepth = 256;

// Exchanges what two values hold, fields and all, without copying a byte of it.
template <typename T>
void swapContents(GrowArray<T>& a, GrowArray<T>& b)
{
    std::swap(a.items, b.items);
    std::swap(a.count, b.count);
    std::swap(a.capacity, b.capacity);
}

void swapContents(GrowString& a, GrowString& b)
{
    std::swap(a.data, b.data);
    std::swap(a.storedLength, b.storedLength);
    std::swap(a.capacity, b.capacity);
}

static_assert(sizeof(XmlElement) == 3 * sizeof(GrowArray<XmlElement>) + 2 * sizeof(GrowString),
              "swapContents exchanges every field of an element");

void swapContents(XmlElement& a, XmlElement& b)
{
    swapContents(a.children, b.children);
    swapContents(a.text, b.text);
    swapContents(a.tag, b.tag);
    swapContents(a.attributeNames, b.attributeNames);
    swapContents(a.attributeValues, b.attributeValues);
}

// GrowArray::append, except that the value and, on a growth, every element are handed to
// their slots instead of copied: the copies of strings and subtrees are deep, and a tree
// of many siblings would be copied again at every doubling.
template <typename T>
void growMoving(GrowArray<T>& list, int newCapacity)
{
    T* block = new T[newCapacity]();
    for (int i = 0; i < list.count; ++i)
        swapContents(block[i], list.items[i]);
    delete[] list.items;
    list.items = block;
    list.capacity = newCapacity;
}

template <typename T>
void appendMoving(GrowArray<T>& list, T value)
{
    if (list.count >= list.capacity)
        growMoving(list, list.items ? list.capacity * 2 : 2);
    swapContents(list.items[list.count], value);
    ++list.count;
}

// Room for n more in one block: every slot of a block made is an allocated empty value.
template <typename T>
void reserveMoving(GrowArray<T>& list, int n)
{
    if (list.count + n > list.capacity)
        growMoving(list, list.count + n);
}

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

void appendEscaped(std::string& out, char c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
}

std::string escapeValue(const GrowString& value)
{
    std::string out;
    for (const char* p = value.c_str(); *p; ++p)
        appendEscaped(out, *p);
    return out;
}

// The reader skips blanks before a text, so leading blanks are written as character
// references; trailing ones read back as they are and stay plain, as older files have them.
std::string escapeText(const GrowString& text)
{
    const char* p = text.c_str();
    const int n = text.length();
    std::string out;
    int i = 0;
    for (; i < n && isXmlBlank(p[i]); ++i)
        out += "&#" + std::to_string(static_cast<int>(p[i])) + ";";
    for (; i < n; ++i)
        appendEscaped(out, p[i]);
    return out;
}

// The code point of a character reference body ("#38", "#x26"), or 0 when it is not one
// that can stand in a text.
char32_t characterReference(const char* body, std::size_t length)
{
    if (length < 2 || body[0] != '#')
        return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::size_t start = hex ? 2 : 1;
    if (length <= start || length - start > 8)
        return 0;
    char32_t value = 0;
    for (std::size_t i = start; i < length; ++i) {
        const char c = body[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return value;
}

// Undoes the escapes; an ampersand that starts no known reference stays as it is.
GrowString unescape(const char* p, std::size_t n)
{
    static const struct {
        const char* name;
        char c;
    } entities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '&') {
            const void* semicolon = std::memchr(p + i + 1, ';', std::min<std::size_t>(n - i - 1, 12));
            if (semicolon) {
                const char* body = p + i + 1;
                const std::size_t length = static_cast<const char*>(semicolon) - body;
                bool replaced = false;
                for (const auto& entity : entities) {
                    if (std::strlen(entity.name) == length && std::memcmp(body, entity.name, length) == 0) {
                        out += entity.c;
                        replaced = true;
                    }
                }
                if (const char32_t c = replaced ? 0 : characterReference(body, length)) {
                    out += utf32ToUtf8(std::u32string(1, c));
                    replaced = true;
                }
                if (replaced) {
                    i += length + 1;
                    continue;
                }
            }
        }
        out += p[i];
    }
    return GrowString(out.c_str());
}

// Stores the attribute tokens of a tag. A repeated name keeps its last value at the
// place of its last occurrence, as setting the attributes one by one would leave them,
// without searching the names stored so far for every token.
void readAttributes(TokenScanner& tokens, XmlElement& element)
{
    struct Attribute
    {
        std::string_view name;
        std::string_view quoted; // the value with the writer's quotes
    };
    std::vector<Attribute> attributes;
    while (!tokens.atEnd()) {
        const std::string_view token = tokens.take();
        if (token.empty())
            continue;
        const std::size_t equals = token.find('=');
        if (equals == std::string_view::npos)
            attributes.push_back({ token, {} });
        else
            attributes.push_back({ token.substr(0, equals), token.substr(equals + 1) });
    }
    // The positions sorted by name, each name's in their order: the last of a run is kept.
    std::vector<std::size_t> byName(attributes.size());
    std::iota(byName.begin(), byName.end(), std::size_t(0));
    std::stable_sort(byName.begin(), byName.end(),
                     [&](std::size_t a, std::size_t b) { return attributes[a].name < attributes[b].name; });
    std::vector<bool> kept(attributes.size(), false);
    int keptCount = 0;
    for (std::size_t k = 0; k < byName.size(); ++k) {
        if (k + 1 == byName.size() || attributes[byName[k + 1]].name != attributes[byName[k]].name) {
            kept[byName[k]] = true;
            ++keptCount;
        }
    }
    reserveMoving(element.attributeNames, keptCount);
    reserveMoving(element.attributeValues, keptCount);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (!kept[i])
            continue;
        const std::string_view quoted = attributes[i].quoted;
        appendMoving(element.attributeNames, GrowString(std::string(attributes[i].name).c_str()));
        appendMoving(element.attributeValues,
                     quoted.size() > 2 ? unescape(quoted.data() + 1, quoted.size() - 2) : GrowString());
    }
}

void parseXml(XmlElement& holder, const char* bytes, std::size_t size);

void writeIndent(std::FILE* file, int depth)
{
    for (int i = 0; i < depth; ++i)
        std::fputs("  ", file);
}

} // namespace

XmlElement::XmlElement(const GrowString& newTag, const GrowString& newText) : text(newText), tag(newTag) {}

XmlElement* XmlElement::findChild(const GrowString& childTag)
{
    for (XmlElement& child : children)
        if (child.tag == childTag)
            return &child;
    return nullptr;
}

XmlElement* XmlElement::childOrNew(const GrowString& childTag)
{
    XmlElement* child = findChild(childTag);
    return child ? child : addChild(childTag, GrowString());
}

XmlElement* XmlElement::addChild(const GrowString& childTag, const GrowString& childText)
{
    appendMoving(children, XmlElement(childTag, childText));
    return &children[children.count - 1];
}

bool XmlElement::hasAttribute(const GrowString& name) const
{
    return attributeNames.indexOf(name) >= 0;
}

GrowString XmlElement::attribute(const GrowString& name) const
{
    const int i = attributeNames.indexOf(name);
    return i >= 0 ? attributeValues[i] : GrowString();
}

void XmlElement::setAttribute(const GrowString& name, const GrowString& value)
{
    const int i = attributeNames.indexOf(name);
    if (i >= 0) {
        attributeNames.removeAt(i);
        attributeValues.removeAt(i);
    }
    appendMoving(attributeNames, name);
    appendMoving(attributeValues, value);
}

void XmlElement::setText(const GrowString& newText)
{
    text = newText;
}

void XmlElement::write(std::FILE* file, int depth) const
{
    writeIndent(file, depth);
    std::fprintf(file, "<%s", tag.c_str());
    for (int i = 0; i < attributeNames.count; ++i)
        std::fprintf(file, " %s=\"%s\"", attributeNames[i].c_str(), escapeValue(attributeValues[i]).c_str());
    if (children.count == 0) {
        std::fprintf(file, ">%s</%s>\n", escapeText(text).c_str(), tag.c_str());
        return;
    }
    std::fputs(">\n", file);
    for (const XmlElement& child : children)
        child.write(file, depth + 1);
    if (text.length() > 0) {
        writeIndent(file, depth);
        std::fprintf(file, "%s\n", escapeText(text).c_str());
    }
    writeIndent(file, depth);
    std::fprintf(file, "</%s>\n", tag.c_str());
}

bool XmlElement::saveChildren(const GrowString& path) const
{
    ReplacementFile out(path.c_str());
    if (!out.file())
        return false;
    for (const XmlElement& child : children)
        child.write(out.file(), 0);
    return out.commit();
}

int XmlElement::loadChildren(const GrowString& path)
{
    if (path.length() == 0)
        return kXmlNoFile;
    std::FILE* file = TSString(path.c_str()).openFile("rb");
    if (!file) {
        const int error = errno; // the reason is set
        return error == ENOENT || error == ENOTDIR ? kXmlNoFile : kXmlUnreadable;
    }
    // A huge file is refused before anything is read.
    struct stat info;
    bool tooLarge = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)
        && static_cast<std::uint64_t>(info.st_size) > kMaxXmlFileBytes;
    std::string bytes;
    bool failed = false;
    try {
        char block[65536];
        for (std::size_t n; !tooLarge && (n = std::fread(block, 1, sizeof block, file)) > 0;) {
            bytes.append(block, n);
            tooLarge = bytes.size() > kMaxXmlFileBytes;
        }
        failed = std::ferror(file) != 0;
        if (failed)
            setFailureReasonFromErrno(errno);
    } catch (const std::bad_alloc&) {
        failed = true;
        setFailureReasonFromErrno(ENOMEM);
    }
    if (tooLarge) {
        failed = true;
        setFailureReason("the file is larger than 256 MB");
    }
    std::fclose(file);
    if (failed)
        return kXmlUnreadable;
    parseChildren(bytes.data(), bytes.size());
    return kXmlLoaded;
}

void XmlElement::parseChildren(const char* bytes, std::size_t size)
{
    // A tree too large for the memory keeps what was read before the allocation failed.
    try {
        parseXml(*this, bytes, size);
    } catch (const std::bad_alloc&) {
        setFailureReasonFromErrno(ENOMEM);
    }
}

namespace {

void parseXml(XmlElement& holder, const char* bytes, std::size_t size)
{
    XmlElement* current = &holder;
    std::vector<XmlElement*> open; // opened and not yet closed, innermost last
    std::size_t skipped = 0;       // open elements below the depth limit
    std::size_t pos = 0;

    auto close = [&] {
        if (skipped > 0) {
            --skipped;
            return;
        }
        if (!open.empty())
            open.pop_back();
        current = open.empty() ? &holder : open.back();
    };

    for (;;) {
        while (pos < size && isXmlBlank(bytes[pos]))
            ++pos;
        if (pos >= size)
            break;

        if (size - pos >= 4 && std::memcmp(bytes + pos, "<!--", 4) == 0) {
            // The comment ends at "-->"; the scan restarts after any mismatch.
            pos += 4;
            while (pos < size) {
                if (bytes[pos++] != '-' || pos >= size)
                    continue;
                if (bytes[pos++] != '-' || pos >= size)
                    continue;
                if (bytes[pos++] == '>')
                    break;
            }
            continue;
        }

        if (bytes[pos] != '<') {
            // A text runs to the next "<"; a ">" in it survives only right before that "<".
            std::string raw;
            for (; pos < size && bytes[pos] != '<'; ++pos)
                if (bytes[pos] != '>' || (pos + 1 < size && bytes[pos + 1] == '<'))
                    raw += bytes[pos];
            if (skipped == 0) {
                GrowString text = unescape(raw.data(), raw.size());
                swapContents(current->text, text);
            }
            continue;
        }

        ++pos;
        std::string tagText;
        for (; pos < size && bytes[pos] != '>'; ++pos)
            if (bytes[pos] != '<')
                tagText += bytes[pos];
        if (pos < size)
            ++pos; // the ">"
        const bool emptyElement = !tagText.empty() && tagText.back() == '/';
        if (emptyElement)
            tagText.pop_back();

        // The name is the tag's first token, the attributes the tokens after it.
        TokenScanner tokens(tagText.data(), tagText.size());
        const std::string_view name = tokens.take();
        const char first = name.empty() ? 0 : name[0];
        if (first == 0 || first == '?')
            continue; // nothing, or a processing instruction
        if (first == '/') {
            close(); // the name is not compared: a closing tag closes what is open
            continue;
        }
        if (skipped > 0 || open.size() >= kMaxDepth) {
            if (!emptyElement)
                ++skipped;
            continue;
        }

        XmlElement* element = current->addChild(GrowString(std::string(name).c_str()), GrowString());
        readAttributes(tokens, *element);
        open.push_back(element);
        current = element;
        if (emptyElement)
            close();
    }
}

} // namespace

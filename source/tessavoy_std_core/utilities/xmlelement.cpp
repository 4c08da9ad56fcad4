#include "utilities/xmlelement.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/tokenscanner.h"
#include "utilities/tsstring.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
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
void appendMoving(GrowArray<T>& list, T&& value)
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

// The bytes up to the first NUL among them, held as GrowString(const char*) holds a text,
// in one allocation.
GrowString textOf(std::string_view bytes)
{
    if (const void* nul = std::memchr(bytes.data(), 0, bytes.size()))
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) - 2)
        throw std::bad_alloc();
    const int n = static_cast<int>(bytes.size());
    GrowString text(static_cast<const char*>(nullptr));
    text.reset(n + 2);
    std::memcpy(text.data, bytes.data(), bytes.size());
    text.data[n] = 0;
    text.storedLength = n + 1;
    return text;
}

// Undoes the escapes; an ampersand that starts no known reference stays as it is.
GrowString unescape(std::string_view escaped)
{
    const char* p = escaped.data();
    const std::size_t n = escaped.size();
    if (!std::memchr(p, '&', n))
        return textOf(escaped);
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
    return textOf(out);
}

void parseXml(XmlElement& holder, const char* bytes, std::size_t size);

void writeIndent(std::FILE* file, int depth)
{
    for (int i = 0; i < depth; ++i)
        std::fputs("  ", file);
}

} // namespace

XmlElement::XmlElement() : text(static_cast<const char*>(nullptr)), tag(static_cast<const char*>(nullptr)) {}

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

XmlElement* XmlElement::addChild(GrowString childTag, GrowString childText)
{
    // Filled in its slot, so that neither text is copied again.
    if (children.count >= children.capacity)
        growMoving(children, children.items ? children.capacity * 2 : 2);
    XmlElement& child = children.items[children.count++];
    swapContents(child.tag, childTag);
    swapContents(child.text, childText);
    return &child;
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

void XmlElement::setAttribute(GrowString name, GrowString value)
{
    const int i = attributeNames.indexOf(name);
    if (i >= 0) {
        attributeNames.removeAt(i);
        attributeValues.removeAt(i);
    }
    appendMoving(attributeNames, std::move(name));
    appendMoving(attributeValues, std::move(value));
}

void XmlElement::setText(GrowString newText)
{
    swapContents(text, newText);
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

// The parse runs in two steps: the first reads the structure as views into the bytes,
// the second builds the tree with every block made at its final size, since each slot of
// a block made is an element or a string allocated empty.
struct ParsedAttribute
{
    std::string_view name;
    std::string_view quoted; // the value with the writer's quotes
    bool kept = true;        // false for a name repeated later in its tag
};

struct ParsedElement
{
    std::size_t parent = 0; // index + 1 into the elements, 0 for the holder
    std::string_view tag;
    std::size_t firstAttribute = 0;
    std::size_t attributeCount = 0;
    int keptAttributes = 0;
    int childCount = 0;
    bool hasText = false; // the last text read inside it
    std::string_view text;
};

class XmlStructure
{
public:
    std::vector<ParsedElement> elements; // in document order, each after its parent
    std::vector<ParsedAttribute> attributes;
    int holderChildren = 0;
    bool holderHasText = false;
    std::string_view holderText;

    void read(const char* bytes, std::size_t size);

private:
    std::deque<std::string> rewritten_; // texts and tags whose bytes had to change; views point here
    struct NameKey
    {
        std::uint64_t prefix; // the name's first bytes
        std::size_t size;
        std::size_t index; // into the attributes
    };
    std::vector<NameKey> keys_; // reused for every tag's attributes

    void readAttributes(TokenScanner& tokens, ParsedElement& element);
};

// Stores the attribute tokens of a tag. A repeated name keeps its last value at the
// place of its last occurrence, as setting the attributes one by one would leave them,
// without searching the names stored so far for every token.
void XmlStructure::readAttributes(TokenScanner& tokens, ParsedElement& element)
{
    element.firstAttribute = attributes.size();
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
    element.attributeCount = attributes.size() - element.firstAttribute;
    element.keptAttributes = static_cast<int>(element.attributeCount);
    if (element.attributeCount < 2)
        return;
    // The positions sorted by name, each name's in their order: the last of a run is kept.
    // Names are ordered by their first eight bytes and their length before their bytes,
    // which most pairs of names then never compare.
    keys_.clear();
    for (std::size_t a = element.firstAttribute; a < attributes.size(); ++a) {
        const std::string_view name = attributes[a].name;
        std::uint64_t prefix = 0;
        std::memcpy(&prefix, name.data(), std::min<std::size_t>(name.size(), sizeof prefix));
        keys_.push_back({ prefix, name.size(), a });
    }
    const auto sameName = [&](const NameKey& a, const NameKey& b) {
        return a.prefix == b.prefix && a.size == b.size
            && (a.size <= sizeof a.prefix || attributes[a.index].name == attributes[b.index].name);
    };
    std::sort(keys_.begin(), keys_.end(), [&](const NameKey& a, const NameKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.size != b.size)
            return a.size < b.size;
        if (a.size > sizeof a.prefix) {
            const int byName = attributes[a.index].name.compare(attributes[b.index].name);
            if (byName != 0)
                return byName < 0;
        }
        return a.index < b.index;
    });
    for (std::size_t k = 0; k + 1 < keys_.size(); ++k) {
        if (sameName(keys_[k], keys_[k + 1])) {
            attributes[keys_[k].index].kept = false;
            --element.keptAttributes;
        }
    }
}

void XmlStructure::read(const char* bytes, std::size_t size)
{
    std::vector<std::size_t> open; // opened and not yet closed, innermost last (index + 1)
    std::size_t skipped = 0;       // open elements below the depth limit
    std::size_t pos = 0;

    auto close = [&] {
        if (skipped > 0) {
            --skipped;
            return;
        }
        if (!open.empty())
            open.pop_back();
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
            const char* lt = static_cast<const char*>(std::memchr(bytes + pos, '<', size - pos));
            const std::size_t end = lt ? static_cast<std::size_t>(lt - bytes) : size;
            std::string_view raw(bytes + pos, end - pos);
            const std::size_t checked = lt ? raw.size() - 1 : raw.size();
            if (std::memchr(raw.data(), '>', checked)) {
                std::string& kept = rewritten_.emplace_back();
                for (std::size_t i = pos; i < end; ++i)
                    if (bytes[i] != '>' || (i + 1 < size && bytes[i + 1] == '<'))
                        kept += bytes[i];
                raw = kept;
            }
            pos = end;
            if (skipped == 0) {
                if (open.empty()) {
                    holderHasText = true;
                    holderText = raw;
                } else {
                    elements[open.back() - 1].hasText = true;
                    elements[open.back() - 1].text = raw;
                }
            }
            continue;
        }

        ++pos;
        const char* gt = static_cast<const char*>(std::memchr(bytes + pos, '>', size - pos));
        const std::size_t end = gt ? static_cast<std::size_t>(gt - bytes) : size;
        std::string_view tagText(bytes + pos, end - pos);
        if (std::memchr(tagText.data(), '<', tagText.size())) {
            std::string& kept = rewritten_.emplace_back();
            for (const char c : tagText)
                if (c != '<')
                    kept += c;
            tagText = kept;
        }
        pos = gt ? end + 1 : size;
        const bool emptyElement = !tagText.empty() && tagText.back() == '/';
        if (emptyElement)
            tagText.remove_suffix(1);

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

        ParsedElement element;
        element.parent = open.empty() ? 0 : open.back();
        element.tag = name;
        readAttributes(tokens, element);
        elements.push_back(element);
        ++(element.parent == 0 ? holderChildren : elements[element.parent - 1].childCount);
        open.push_back(elements.size());
        if (emptyElement)
            close();
    }
}

void parseXml(XmlElement& holder, const char* bytes, std::size_t size)
{
    // A structure cut short by the memory still gives the elements read until then.
    XmlStructure structure;
    bool outOfMemory = false;
    try {
        structure.read(bytes, size);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }

    if (structure.holderHasText) {
        GrowString text = unescape(structure.holderText);
        swapContents(holder.text, text);
    }
    reserveMoving(holder.children, structure.holderChildren);
    std::vector<XmlElement*> built(structure.elements.size());
    for (std::size_t i = 0; i < structure.elements.size(); ++i) {
        const ParsedElement& parsed = structure.elements[i];
        // Every block was made at its final size, so the slot is there and no element moves.
        GrowArray<XmlElement>& siblings = parsed.parent == 0 ? holder.children : built[parsed.parent - 1]->children;
        GrowString tag = textOf(parsed.tag);
        XmlElement& element = siblings.items[siblings.count++];
        built[i] = &element;
        swapContents(element.tag, tag);
        if (parsed.hasText) {
            GrowString text = unescape(parsed.text);
            swapContents(element.text, text);
        }
        reserveMoving(element.attributeNames, parsed.keptAttributes);
        reserveMoving(element.attributeValues, parsed.keptAttributes);
        for (std::size_t a = parsed.firstAttribute; a < parsed.firstAttribute + parsed.attributeCount; ++a) {
            const ParsedAttribute& attribute = structure.attributes[a];
            if (!attribute.kept)
                continue;
            appendMoving(element.attributeNames, textOf(attribute.name));
            appendMoving(element.attributeValues,
                         attribute.quoted.size() > 2 ? unescape(attribute.quoted.substr(1, attribute.quoted.size() - 2))
                                                     : GrowString());
        }
        reserveMoving(element.children, parsed.childCount);
    }
    if (outOfMemory)
        throw std::bad_alloc();
}

} // namespace

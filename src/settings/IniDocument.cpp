/*
 * Reads and writes the text kept by IniDocument: parse fills sections_ through sectionFor and
 * findEntry, value and contains look up through findSection and findEntry, setValue edits through
 * sectionFor, and toUtf8 writes back in stored order. Every name match goes through sameName, so
 * lookup, duplicate detection and respelling all ignore case the same way.
 */
#include "settings/IniDocument.h"

namespace velmora {
namespace {

bool isBlankOrControl(QChar c)
{
    // Covers U+0000 to U+0020, which includes tab, CR and LF, plus DEL; U+00A0 and other Unicode
    // spaces are kept.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

QStringView stripLeading(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlankOrControl(s[i])) {
        ++i;
    }
    return s.mid(i);
}

QStringView stripTrailing(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlankOrControl(s[n - 1])) {
        --n;
    }
    return s.left(n);
}

QStringView strip(QStringView s)
{
    return stripTrailing(stripLeading(s));
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.toUtf8();
}

} // namespace

IniDocument IniDocument::parse(QStringView text)
{
    IniDocument doc;
    Section* current = nullptr;
    qsizetype start = 0;
    // The <= runs the loop once more after the last break, so a final line without a line ending
    // is still read; text that ends in a break gives one extra empty line, which is dropped.
    while (start <= text.size()) {
        // A line ends at CR LF, LF or CR.
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        const QStringView line = strip(text.mid(start, end - start));
        // CR LF is one break and a lone CR or LF is one each, so "\n\r" counts as two breaks with
        // an empty line between them.
        start = end + 1;
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n') {
            ++start;
        }

        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        // A line starting with "[" but not ending with "]" falls through and becomes a key named
        // by the whole line; "[]" names a section with an empty name.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &doc.sectionFor(strip(line.mid(1, line.size() - 2)));
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        // Splits at the first "=", so "Path = a=b" gives the name "Path" and the value "a=b".
        const qsizetype eq = line.indexOf(u'=');
        Entry entry;
        if (eq < 0) {
            entry.name = line.toString();
            entry.hasValue = false;
        } else {
            entry.name = stripTrailing(line.left(eq)).toString();
            entry.value = stripLeading(line.mid(eq + 1)).toString();
        }
        if (findEntry(*current, entry.name) == nullptr) {
            current->entries.push_back(std::move(entry));
        }
    }
    return doc;
}

QByteArray IniDocument::toUtf8() const
{
    QByteArray out("\xEF\xBB\xBF");
    for (const Section& section : sections_) {
        out += '[' + oneLine(section.name) + "]\r\n";
        for (const Entry& entry : section.entries) {
            out += oneLine(entry.name);
            if (entry.hasValue) {
                out += '=' + oneLine(entry.value);
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

bool IniDocument::contains(QStringView section, QStringView key) const
{
    return value(section, key).has_value();
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const Section* s = findSection(section);
    if (s == nullptr) {
        return std::nullopt;
    }
    const Entry* e = findEntry(*s, key);
    if (e == nullptr) {
        return std::nullopt;
    }
    return e->value;
}

void IniDocument::setValue(QStringView section, QStringView key, const QString& value)
{
    Section& s = sectionFor(section);
    for (Entry& e : s.entries) {
        if (sameName(e.name, key)) {
            // The stored name takes the caller's spelling, and hasValue becomes true, so a
            // formerly valueless line is written with "=".
            e.name = key.toString();
            e.value = value;
            e.hasValue = true;
            return;
        }
    }
    s.entries.push_back(Entry{key.toString(), value, true});
}

const IniDocument::Section* IniDocument::findSection(QStringView name) const
{
    for (const Section& s : sections_) {
        if (sameName(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

// Appending can move the vector, so a reference from an earlier call must not be kept past this
// one; this is why parse reassigns current at each header.
IniDocument::Section& IniDocument::sectionFor(QStringView name)
{
    for (Section& s : sections_) {
        if (sameName(s.name, name)) {
            return s;
        }
    }
    sections_.push_back(Section{name.toString(), {}});
    return sections_.back();
}

const IniDocument::Entry* IniDocument::findEntry(const Section& section, QStringView name)
{
    for (const Entry& e : section.entries) {
        if (sameName(e.name, name)) {
            return &e;
        }
    }
    return nullptr;
}

} // namespace velmora

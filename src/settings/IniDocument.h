#pragma once
// The settings file's text format: sections of Name=Value lines, kept in first-seen order.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmora {

// An in-memory INI document. Section and key names are matched without regard to letter case;
// values are kept exactly as given. A plain value type with no thread affinity.
class IniDocument
{
public:
    // Reads decoded text. Each line is stripped of leading and trailing blanks and control
    // characters; empty lines and lines starting with ";" are dropped; "[name]" starts a
    // section; other lines split at their first "=" (a line without "=" is a name without
    // value). Lines before the first section are dropped. A repeated section continues the
    // first one; a repeated key keeps its first value.
    static IniDocument parse(QStringView text);

    // The file's bytes: the UTF-8 byte-order mark, then per section "[name]", one Name=Value
    // line per key and an empty line, all ending in CR LF. Line breaks inside a name or value
    // are written as blanks, since they would otherwise change the file's structure.
    QByteArray toUtf8() const;

    bool contains(QStringView section, QStringView key) const;
    // The value, or nothing when the key is absent (a name without value gives "").
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Changes an existing key in place (taking the new spelling of its name) or appends it.
    void setValue(QStringView section, QStringView key, const QString& value);

private:
    struct Entry
    {
        QString name;
        QString value;
        bool hasValue = true;
    };
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
    };

    const Section* findSection(QStringView name) const;
    Section& sectionFor(QStringView name);
    static const Entry* findEntry(const Section& section, QStringView name);

    std::vector<Section> sections_;
};

} // namespace velmora

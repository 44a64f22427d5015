#pragma once
// What the version service answers, and the small texts the update check works with. Any
// thread; plain functions.

#include <QString>
#include <QStringList>

namespace velmora::services {

struct UpdateReply
{
    bool valid = false;
    QString version; // line 1, <version>
    QString url;     // line 2, <url>
};

// Lines 1, 2 and 4 hold one element each; line 4 (<result>) must be "0" or "1". A text that
// starts with "ERROR" is invalid.
UpdateReply parseUpdateReply(const QString& text);

// The value of the element "name" on a line that starts with "<name>" and ends with
// "</name>"; empty otherwise.
QString elementValue(const QString& line, const QString& name);

// Whether a version text with its dots removed reads as a 32-bit signed decimal integer.
bool versionReadsAsNumber(const QString& version);

// The reversible form in which the download address is stored.
QString obscureAddress(const QString& address);
QString revealAddress(const QString& stored);

// The fields of the system that go with a check.
QString operatingSystemText(); // distribution's pretty name, kernel release, architecture
QString localeNameText();      // e.g. "de-DE"; "xx" when the locale cannot be determined
// An identifier of this machine for this program only: a keyed hash of the machine id read
// from machineIdPath, shaped as a GUID. The raw id never leaves the machine: every program can
// read it and would recognise it. Empty when the file holds no valid machine id.
QString appSpecificMachineId(const QString& machineIdPath);

} // namespace velmora::services

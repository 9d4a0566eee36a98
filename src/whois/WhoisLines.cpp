/*
 * Turns a whois result into console mark-up lines. Every text from the site goes through
 * EscapeText, and every link hint and address goes through Attribute, which drops the characters
 * that would close a quoted value or a tag. WhoisResultLines builds one label line per field, with
 * the value wrapped in a font tag of the given colour, and then an optional organisation line.
 * WhoisFailureLine gives the single line shown for a failed look-up.
 */
#include "whois/WhoisLines.h"

#include "text/ColorCodes.h"
#include "text/TextTransforms.h"

namespace tessra {

namespace {

// A double-quoted attribute value: the console reads no entities there, so the characters that
// would end the value or the tag are left out.
QString Attribute(const QString& text) {
  // Characters are dropped, not replaced: a hint of a<b> comes out as ab, so the quotes of the
  // attribute stay balanced whatever the site sent.
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c != QLatin1Char('"') && c != QLatin1Char('<') && c != QLatin1Char('>')) {
      out += c;
    }
  }
  return out;
}

// kind is always a literal from this file, so only hint and address are filtered here; the visible
// text is escaped instead, so its characters survive as entities.
QString Link(const char* kind, const QString& hint, const QString& address, const QString& text) {
  return QStringLiteral("<a name=\"") + QLatin1String(kind) + QStringLiteral("\" hint=\"") +
         Attribute(hint) + QStringLiteral("\" params=\"") + Attribute(address) +
         QStringLiteral("\">") + EscapeText(text) + QStringLiteral("</a>");
}

} // namespace

QStringList WhoisResultLines(const TWhoisResult& result, const QColor& valueColor) {
  const QString valueStart =
      QStringLiteral("<font color=\"#") + ColorToHex(valueColor) + QStringLiteral("\">");
  const auto value = [&valueStart](const QString& v) {
    return valueStart + EscapeText(v) + QStringLiteral("</font>");
  };
  QStringList lines;
  lines.append(QStringLiteral("Information for ") +
               Link("charurl", QStringLiteral("Display ") + result.Name + QStringLiteral("'s bio"),
                    result.PageAddress, result.FullName.trimmed()));
  lines.append(QStringLiteral("Level : ") + value(QString::number(result.Level)));
  lines.append(QStringLiteral("Breed : ") + value(result.Breed.trimmed()));
  lines.append(QStringLiteral("Gender : ") + value(result.Gender.trimmed()));
  lines.append(QStringLiteral("Faction : ") + value(result.Faction.trimmed()));
  lines.append(QStringLiteral("Profession : ") + value(result.Profession.trimmed()));
  // The line depends on the name alone: a rank or an address without a name shows nothing. With
  // rank "Officer", name "Guild" and no address, the line reads "Officer of Guild"; with an empty
  // rank it is just the name or its link.
  if (!result.OrganizationName.isEmpty()) {
    const QString rank = result.Rank.trimmed();
    const QString name = result.OrganizationName.trimmed();
    QString line = rank.isEmpty() ? QString() : EscapeText(rank) + QStringLiteral(" of ");
    line += result.OrganizationAddress.isEmpty()
                ? EscapeText(name)
                : Link("guildurl", QStringLiteral("Display ") + name + QStringLiteral("'s roster"),
                       result.OrganizationAddress, name);
    // Covers a name made only of spaces: rank + " of " would end in a space, and with an empty
    // rank nothing is left, so no line is appended.
    line = line.trimmed();
    if (!line.isEmpty()) {
      lines.append(line);
    }
  }
  return lines;
}

QString WhoisFailureLine(const QString& name) {
  return QStringLiteral("Unknown character: ") + EscapeText(name);
}

} // namespace tessra

/*
 * Formats single fields for delimited rows: QuoteCSVField quotes only when a field needs it, and
 * KeepCSVField turns tabs and line breaks into spaces.
 */
#include "model/utils_csv.h"

QString QuoteCSVField(const QString& field, QChar separator)
{
    bool special = false;
    bool digits = true;
    for (QChar c : field) {
        if (c == u'\n' || c == u'\r' || c == u'"' || c == separator)
            special = true;
        if (c < u'0' || c > u'9')
            digits = false;
    }
    // Example: "123456789012" is quoted; "12345678901" is not.
    if (!special && !(digits && field.size() >= 12))
        return field;
    QString s = field;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString KeepCSVField(const QString& field)
{
    QString s = field;
    for (QChar& c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

// Field formatters for joining a row of delimited output.
#pragma once

#include <QChar>
#include <QString>

// Doubles every double quote and encloses the field in double quotes when
// it holds a line feed, a carriage return, a double quote or `separator`,
// or when it is all digits and 12 or more long (a spreadsheet would
// otherwise read it as a rounded number).
QString QuoteCSVField(const QString& field, QChar separator);
// The field for an unquoted layout: tabs, carriage returns and line feeds
// become spaces, so a value can neither shift columns nor split a row.
QString KeepCSVField(const QString& field);

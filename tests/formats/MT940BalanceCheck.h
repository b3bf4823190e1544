// A check of our own on MT940 files, for tests and fuzzing: in every
// statement the opening balance (":60F:" or ":60M:") plus the amounts of its
// statement lines (":61:") equals the closing balance (":62F:" or ":62M:").
#pragma once

#include <QString>
#include <QStringList>

#include <cmath>

namespace mt940check {

// The signed amount of a balance value: mark (C or D), date (YYMMDD),
// currency (three letters), amount with a decimal comma.
inline bool BalanceValue(const QString& value, double& amount)
{
    if (value.size() < 11 || (value[0] != u'C' && value[0] != u'D')) return false;
    bool ok = false;
    amount = QString(value.mid(10)).replace(u',', u'.').toDouble(&ok);
    if (value[0] == u'D') amount = -amount;
    return ok;
}

// The signed amount of a statement line: value date, optional entry date,
// mark (C, D, RC, RD), optional funds code, amount.
inline bool StatementLineValue(const QString& value, double& amount)
{
    qsizetype i = 6;
    if (value.size() >= 10 && value.mid(6, 4).toInt() > 0 && value[6].isDigit()) i = 10;
    QString mark;
    if (value.mid(i, 2) == u"RC" || value.mid(i, 2) == u"RD") mark = value.mid(i, 2);
    else mark = value.mid(i, 1);
    if (mark != u"C" && mark != u"D" && mark != u"RC" && mark != u"RD") return false;
    i += mark.size();
    if (i < value.size() && value[i].isLetter()) ++i;
    qsizetype j = i;
    while (j < value.size() && (value[j].isDigit() || value[j] == u',')) ++j;
    bool ok = false;
    amount = value.mid(i, j - i).replace(u',', u'.').toDouble(&ok);
    if (mark == u"D" || mark == u"RC") amount = -amount;
    return ok;
}

// Empty when every statement adds up, else what did not (one line per
// statement or fault).
inline QString Check(const QStringList& lines)
{
    QString faults;
    bool open = false;
    double opening = 0, sum = 0, largest = 0;
    int statement = 0;
    for (const QString& line : lines) {
        double v = 0;
        if (line.startsWith(u":60F:") || line.startsWith(u":60M:")) {
            ++statement;
            if (open) faults += QStringLiteral("statement %1 opens before the last one closed\n").arg(statement);
            if (!BalanceValue(line.mid(5), v)) faults += QStringLiteral("unreadable balance: %1\n").arg(line);
            open = true;
            opening = v;
            sum = 0;
            largest = std::fabs(v);
        } else if (line.startsWith(u":61:")) {
            if (!open) faults += QStringLiteral("statement line outside a statement: %1\n").arg(line);
            if (!StatementLineValue(line.mid(4), v)) faults += QStringLiteral("unreadable line: %1\n").arg(line);
            sum += v;
            largest = std::max(largest, std::fabs(v));
        } else if (line.startsWith(u":62F:") || line.startsWith(u":62M:")) {
            if (!open) faults += QStringLiteral("closing balance without opening: %1\n").arg(line);
            if (!BalanceValue(line.mid(5), v)) faults += QStringLiteral("unreadable balance: %1\n").arg(line);
            open = false;
            // Cents, or the precision of a double for very large amounts.
            const double tolerance = std::max(0.005, std::max(largest, std::fabs(v)) * 1e-12);
            if (std::fabs(opening + sum - v) > tolerance)
                faults += QStringLiteral("statement %1: opening %2 + lines %3 != closing %4\n")
                              .arg(statement)
                              .arg(opening, 0, 'f', 2)
                              .arg(sum, 0, 'f', 2)
                              .arg(v, 0, 'f', 2);
        }
    }
    if (open) faults += QStringLiteral("statement %1 has no closing balance\n").arg(statement);
    return faults;
}

}  // namespace mt940check

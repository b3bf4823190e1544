// Timing trace: lines "time(ms since the previous call):text" for a list
// that a developer attaches while measuring; without a list nothing is
// written. The loading of delimited text and the QBJ writer mark their
// steps with it.
#pragma once

#include <QString>
#include <QStringList>

void TraceTime(const QString& text);
// Attaches a list for the trace lines (not owned; nullptr detaches).
void SetTraceList(QStringList* list);

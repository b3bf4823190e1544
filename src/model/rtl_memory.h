// Large memory pages for the heap of a large load. A million journal lines
// fill some hundred megabytes of small blocks; with 4 KiB pages the system
// stops the program for each page it touches first, which on a large load
// is a quarter of the run; one huge text pays the same way for each copy.
// Linux with the GNU C library only; elsewhere no advice is given and the
// heap is left as it is.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace rtl {

// From now on the heap grows in steps of many large pages (blocks of up to
// 1 MiB are taken from it). For a process that loads, writes and ends:
// the command line. Call before the load.
void UseLargeHeapSteps();
// Asks the system for large pages under the heap grown since the last
// call; a few instructions when it has not grown. Does nothing unless
// UseLargeHeapSteps was called.
void AdviseHeapGrowth();
// Gives the system back the free pages inside the heap (the texts of a
// load that were read and dropped), before a step that needs more.
void ReleaseFreeHeap();

// Large pages for a block of `bytes` at `data` that is about to be written
// for the first time (a text or buffer of many megabytes: one huge cell).
// Its own pages are otherwise set up one 4 KiB page at a time, which costs
// more than writing the characters. Only advice; small blocks are left as
// they are.
void AdviseLargeBlock(void* data, std::size_t bytes);
// A text of n characters that the caller fills, with large pages when it
// is large (see AdviseLargeBlock).
QString NewText(qsizetype n);
// `text` as a text of its own (null for a null view), with large pages
// when it is large.
QString CopyText(QStringView text);

}  // namespace rtl

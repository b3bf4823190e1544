// Writing output text files: the list of output encodings offered to the
// user and the one routine every writer saves its lines with.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

class TFileHelper {
public:
    TFileHelper() = delete;

    // Clears `list` and adds "Western", "ASCII", "UTF8", "Polish", "Hebrew"
    // and "Japanese", remembering the index each one received.
    static void FillEncodings(QStringList& list);

    // Writes every line followed by CR LF to `Filename` in the encoding of
    // the list index `Encoding` (an unknown index writes the system ANSI
    // code page). The file is replaced atomically. True on success; on
    // failure False with the reason in `ErrorMessage` (untouched on success).
    static bool WriteToFile(const QString& Filename, const QStringList& Output, uint8_t Encoding,
                            QString& ErrorMessage);

    // The same file written from blocks of lines, so that a long journal
    // need not be held as one list: NextBlock is called with an emptied list
    // and fills it with the next lines, answering true while more may
    // follow and false at the end (lines it put in the list are written
    // either way). Each block is encoded and written as it comes; the
    // file is replaced atomically, with the bytes the list form writes.
    static bool WriteToFile(const QString& Filename, const std::function<bool(QStringList& block)>& NextBlock,
                            uint8_t Encoding, QString& ErrorMessage);

    // The text form of the same write, for writers that make their lines
    // straight into one text: NextText is called with an emptied text (its
    // capacity kept) and appends lines, each followed by LineBreak,
    // answering true while more may follow and false at the end (text it
    // appended is written either way). A piece of about a million
    // characters at a time keeps memory low. A piece mostly ends after a
    // whole line; it may end within a long one, never inside a surrogate
    // pair. Same bytes as the list forms.
    static bool WriteTextToFile(const QString& Filename, const std::function<bool(std::u16string& text)>& NextText,
                                uint8_t Encoding, QString& ErrorMessage);

    // The code page that the list index `Encoding` writes (rtl::CP_UTF8
    // for "UTF8", the system ANSI code page for "Western" and for an index
    // that is no choice), and the name of its choice ("Western" for those).
    static int CodePage(uint8_t Encoding);
    static QString EncodingName(uint8_t Encoding);
    // True when a file written in `Encoding` holds every character of
    // `text` as itself; false when one of them would be written as "?".
    static bool CanWrite(QStringView text, uint8_t Encoding);

    // The end of every line of an output file: CR LF.
    static constexpr QStringView LineBreak = u"\r\n";

    // List index of each choice; 255 until FillEncodings has run.
    static uint8_t WesternIndex;
    static uint8_t ASCIIIndex;
    static uint8_t UTF8Index;
    static uint8_t PolishIndex;
    static uint8_t HebrewIndex;
    static uint8_t JapaneseIndex;

    // Sets every remembered index back to 255.
    static void ResetForTests();
};

// User messages; the translation may replace the first.
extern QString SCannotSaveToThisFile;  // "Cannot save to this file"
extern QString SFileDoesNotExist;      // "File does not exist"
extern QString SCannotOpenFile;        // "Cannot open the file. If you have it opened in Excel, ..."

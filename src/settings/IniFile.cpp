/*
 * Keeps an INI file as a list of parsed lines, each with its original bytes, so saving writes back
 * every untouched line byte for byte. SetContent splits the bytes into lines, ParseLine classifies
 * each as section header, key or other text, and Renumber links every line to the header above it.
 * Lookups scan for a key whose header name matches without regard to case. WriteString either
 * rewrites the matching line or inserts a new one, adding a header when the section is missing.
 * Content joins the stored bytes with the file's line ending and restores a UTF-8 mark.
 */
#include "settings/IniFile.h"
#include "support/SaveFile.h"
#include "support/SysErrorText.h"
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

namespace {

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DecodeLine(QByteArrayView bytes) {
    // Strict UTF-8 comes first, then GB18030 when available, then Latin-1, which accepts any byte,
    // so every line decodes to something; each line is decoded on its own.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) {
        text = gb(bytes);
        if (!gb.hasError()) return text;
    }
    return QString::fromLatin1(bytes.data(), bytes.size());
}

bool IsBlank(QChar c) {
    return c.isSpace();
}

// Quotes a value whose ends would otherwise be trimmed or taken for quotes on reading.
QString EncodeValue(QString value) {
    // Line breaks become spaces, since a value must stay on one line.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    if (value.isEmpty()) return value;
    const QChar first = value.front(), last = value.back();
    // A value already wrapped in a matching pair of quotes is wrapped again, so reading strips
    // only the outer pair: 'x' is stored as "'x'" and reads back as 'x'.
    const bool quoted = value.size() >= 2 && first == last && (first == u'"' || first == u'\'');
    if (IsBlank(first) || IsBlank(last) || quoted) return u'"' + value + u'"';
    return value;
}

QString DecodeValue(QStringView value) {
    // Trimming happens outside the quotes, so blanks inside a quoted value survive: " a" stored in
    // quotes reads back as " a".
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// Calls each(line) for every line of text, line end removed (LF or CRLF); true when the
// first line end is CRLF.
template <class TView, class TChar, class TEach> bool SplitLines(TView rest, TChar lf, TChar cr, TEach each) {
    // Only the first line end decides: a file whose first line ends in LF stays LF even if later
    // lines use CRLF.
    bool crlf = false, firstEnd = true;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf(lf);
        // A last line without LF is still passed on, while a final LF leaves nothing behind it, so
        // "a\n" gives one line, not two.
        TView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? TView() : rest.sliced(end + 1);
        if (line.endsWith(cr)) {
            line.chop(1);
            if (firstEnd && end >= 0) crlf = true;
        }
        if (end >= 0) firstEnd = false;
        each(line);
    }
    return crlf;
}

} // namespace

TIniFile::TLine TIniFile::ParseLine(QByteArrayView bytes) {
    // The exact bytes replace the UTF-8 form, so an unchanged line is written back as read,
    // whatever its encoding.
    TLine line = ParseLine(DecodeLine(bytes));
    line.Bytes = bytes.toByteArray();
    return line;
}

TIniFile::TLine TIniFile::ParseLine(const QString& raw) {
    TLine line;
    line.Raw = raw;
    line.Bytes = raw.toUtf8();
    const QStringView text = QStringView(raw).trimmed();
    // Blank lines and lines starting with ';' or '#' keep the default kind and are only carried
    // through.
    if (text.isEmpty() || text.front() == u';' || text.front() == u'#') return line;
    if (text.front() == u'[') {
        const qsizetype close = text.indexOf(u']');
        // A header without ']' stays plain text; anything after the ']' is ignored.
        if (close > 0) {
            line.Kind = TLineKind::Section;
            line.Name = text.mid(1, close - 1).trimmed().toString();
        }
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    // No '=' at all, or '=' as the first character, means the line is not a key.
    if (eq <= 0) return line;
    const QStringView name = text.left(eq).trimmed();
    if (name.isEmpty()) return line;
    line.Kind = TLineKind::Key;
    line.Name = name.toString();
    line.Value = DecodeValue(text.mid(eq + 1));
    return line;
}

void TIniFile::Renumber() {
    // Lines before the first header get -1 and are invisible to every lookup.
    int section = -1;
    for (int i = 0; i < int(FLines.size()); ++i) {
        if (FLines[i].Kind == TLineKind::Section) section = i;
        FLines[i].Section = section;
    }
}

void TIniFile::SetContent(const QByteArray& bytes) {
    FLines.clear();
    FBom = FCrLf = false;
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        // UTF-16 or UTF-32: the lines cannot keep their bytes (a line of ours in UTF-8 among
        // them would break the file), so every line is taken as text and the file goes back
        // as UTF-8, the program's own form. Nothing is lost by that: UTF-8 holds every
        // character UTF-16 and UTF-32 can, and the reader tries UTF-8 first on every line,
        // so the file reads back the same.
        QStringDecoder decode(*marked); // drops the mark
        const QString text = decode(bytes);
        FCrLf = SplitLines(QStringView(text), u'\n', u'\r',
                           [this](QStringView line) { FLines.push_back(ParseLine(line.toString())); });
    } else {
        QByteArrayView rest(bytes);
        // Here the data carries either no mark or the three-byte UTF-8 mark, which is skipped now
        // and written back by Content.
        FBom = marked.has_value();
        if (FBom) rest = rest.sliced(3);
        FCrLf =
            SplitLines(rest, '\n', '\r', [this](QByteArrayView line) { FLines.push_back(ParseLine(line)); });
    }
    // Done once, after every line is in, so each key knows its header before any lookup.
    Renumber();
}

QByteArray TIniFile::Content() const {
    QByteArray out;
    if (FBom) out += "\xEF\xBB\xBF";
    const char* eol = FCrLf ? "\r\n" : "\n";
    for (const TLine& line : FLines) {
        out += line.Bytes;
        // The line end follows every line, including the last, so a file without a final line end
        // gains one.
        out += eol;
    }
    return out;
}

bool TIniFile::Load(const QString& fileName, QString& err) {
    err.clear();
    FLines.clear();
    FBom = FCrLf = FFileFound = false;
    const QFileInfo info(fileName);
    // A missing file is no error: the list stays empty and FFileFound false, telling the caller
    // apart from an empty file.
    if (!info.exists()) return true;
    if (info.isDir()) {
        err = QStringLiteral("无法读取设置文件【") + fileName + QStringLiteral("】：这是一个文件夹");
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // errno is read right after the failing call, before anything else can change it.
        const int code = errno;
        err =
            QStringLiteral("无法读取设置文件【") + fileName + QStringLiteral("】：") + FileErrorText(f, code);
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        const int code = errno;
        err =
            QStringLiteral("无法读取设置文件【") + fileName + QStringLiteral("】：") + FileErrorText(f, code);
        return false;
    }
    // Content is taken only after the whole read succeeded; a failed read leaves the list empty,
    // as cleared above.
    SetContent(bytes);
    FFileFound = true;
    return true;
}

bool TIniFile::Save(const QString& fileName, QString& err) const {
    err.clear();
    const QString dir = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(dir)) {
        err = QStringLiteral("无法创建文件夹【") + dir + QStringLiteral("】");
        return false;
    }
    QString reason;
    if (!WriteFileAtomic(fileName, Content(), reason)) {
        err = QStringLiteral("无法写入设置文件【") + fileName + QStringLiteral("】：") + reason;
        return false;
    }
    return true;
}

int TIniFile::FindKey(QStringView section, QStringView key) const {
    for (int i = 0; i < int(FLines.size()); ++i) {
        const TLine& line = FLines[i];
        // The first match wins: with duplicate keys or repeated sections only the earliest
        // matching line is read and rewritten.
        if (line.Kind == TLineKind::Key && line.Section >= 0 && SameName(line.Name, key) &&
            SameName(FLines[line.Section].Name, section))
            return i;
    }
    return -1;
}

bool TIniFile::SectionExists(QStringView section) const {
    for (const TLine& line : FLines)
        if (line.Kind == TLineKind::Section && SameName(line.Name, section)) return true;
    return false;
}

bool TIniFile::ValueExists(QStringView section, QStringView key) const {
    return FindKey(section, key) >= 0;
}

QString TIniFile::ReadString(QStringView section, QStringView key, const QString& def) const {
    const int i = FindKey(section, key);
    // The default is returned only for a missing key; a key with an empty value gives an empty
    // string.
    return i < 0 ? def : FLines[i].Value;
}

void TIniFile::WriteString(QStringView section, QStringView key, const QString& value) {
    const QString encoded = EncodeValue(value);
    const int found = FindKey(section, key);
    if (found >= 0) {
        TLine& line = FLines[found];
        // Decoded forms are compared, so a value that would read back the same leaves the line and
        // its bytes untouched.
        const QString value = DecodeValue(encoded);
        if (line.Value == value) return; // same value: the user's spelling and encoding stay
        // The stored key name is reused, keeping its case as written in the file.
        line.Raw = line.Name + u'=' + encoded;
        line.Bytes = line.Raw.toUtf8();
        line.Value = value;
        return;
    }
    TLine line = ParseLine(key.toString() + u'=' + encoded);
    int header = -1;
    for (int i = 0; i < int(FLines.size()); ++i)
        if (FLines[i].Kind == TLineKind::Section && SameName(FLines[i].Name, section)) {
            header = i;
            break;
        }
    if (header < 0) {
        // A blank line separates a new section from the content above, unless the last line is
        // already blank.
        if (!FLines.empty() && !FLines.back().Raw.trimmed().isEmpty()) FLines.push_back(ParseLine(QString()));
        FLines.push_back(ParseLine(u'[' + section.toString() + u']'));
        FLines.push_back(std::move(line));
        Renumber();
        return;
    }
    // After the section's last key, so trailing comments and blank lines stay where they are.
    int at = header + 1;
    // With no key in the section, the new line goes right after the header.
    for (int i = header + 1; i < int(FLines.size()) && FLines[i].Kind != TLineKind::Section; ++i)
        if (FLines[i].Kind == TLineKind::Key) at = i + 1;
    FLines.insert(FLines.begin() + at, std::move(line));
    // Inserting shifts the indexes, so every line's section link is rebuilt.
    Renumber();
}

QStringList TIniFile::ReadSections() const {
    QStringList out;
    for (const TLine& line : FLines)
        if (line.Kind == TLineKind::Section && !out.contains(line.Name, Qt::CaseInsensitive))
            out += line.Name;
    return out;
}

QStringList TIniFile::ReadSection(QStringView section) const {
    QStringList out;
    for (const TLine& line : FLines)
        if (line.Kind == TLineKind::Key && line.Section >= 0 &&
            SameName(FLines[line.Section].Name, section) && !out.contains(line.Name, Qt::CaseInsensitive))
            out += line.Name;
    return out;
}

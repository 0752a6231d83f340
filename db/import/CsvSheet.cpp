#include "db/import/CsvSheet.h"

#include "db/import/TextEncoding.h"

#include <QStringDecoder>

#include <limits>

namespace sheet {

namespace {

// Decoded characters of the text, one at a time, from its start.
class CharStream {
public:
    CharStream(ByteSource& source, const TextEncoding& encoding)
        : chunks_(source, encoding.bomBytes), decoder_(encoding.decoder()) {}
    // The next character without taking it; false at the end.
    bool peek(QChar& c) {
        while (at_ >= text_.size()) {
            if (ended_) return false;
            const QByteArray bytes = chunks_.next();
            if (bytes.isEmpty()) {
                ended_ = true;
                return false;
            }
            text_ = decoder_.decode(bytes);
            at_ = 0;
            if (decoder_.hasError()) notText();
        }
        c = text_.at(at_);
        return true;
    }
    void take() { ++at_; }
    qint64 bytesRead() const { return chunks_.offset(); }

private:
    ChunkReader chunks_;
    QStringDecoder decoder_;
    QString text_;
    qsizetype at_ = 0;
    bool ended_ = false;
};

// The separator a first line "sep=X" names (as Excel writes and reads it,
// quoted or not); null when the first line is no such line.
QChar namedSeparator(ByteSource& source, const TextEncoding& encoding) {
    CharStream text(source, encoding);
    QString line;
    QChar c;
    while (line.size() < 8 && text.peek(c) && c != u'\r' && c != u'\n') {
        text.take();
        line += c;
    }
    if (line.size() >= 8) return {};
    if (line.size() == 7 && line.startsWith(u'"') && line.endsWith(u'"')) line = line.mid(1, 5);
    if (line.size() != 5 || !line.startsWith(QLatin1String("sep="), Qt::CaseInsensitive)) return {};
    const QChar separator = line.at(4);
    // A quote or a line break cannot part fields.
    return separator == u'"' ? QChar() : separator;
}

// The separator most used outside quotes in the first record that holds
// anything; a comma when none is.
QChar guessSeparator(ByteSource& source, const TextEncoding& encoding) {
    CharStream text(source, encoding);
    const QChar candidates[] = {u',', u'\t', u';'};
    qint64 counts[3] = {};
    bool quoted = false, any = false;
    // The guess needs no more than a first record's worth of text.
    qint64 left = qint64(16) << 20;
    QChar c;
    while (left-- > 0 && text.peek(c)) {
        text.take();
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'\r' || c == u'\n') {
            if (any) break;
            continue;
        }
        if (!c.isSpace() || c == u'\t') any = true;
        for (int i = 0; i < 3; ++i)
            if (c == candidates[i]) ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates[best];
}

class CsvReader : public SheetReader {
public:
    CsvReader(std::unique_ptr<ByteSource> source, const TextEncoding& encoding, QChar separator, bool sepLine,
              const Limits& limits)
        : source_(std::move(source)), text_(*source_, encoding), separator_(separator), limits_(limits) {
        // The "sep=X" line tells the separator; the sheet starts after it.
        QChar c;
        if (sepLine)
            while (text_.peek(c)) {
                if (takeLineBreak(c)) break;
                text_.take();
            }
        record_ = 1;
    }

    bool next(Row& row) override {
        for (;;) {
            const int number = record_;
            if (!readRecord()) return false;
            // A spreadsheet program shows each record as one row, whatever
            // line breaks its quoted fields hold.
            if (record_ == std::numeric_limits<int>::max()) throw EBadSheet(QStringLiteral("文件的行数太多"));
            ++record_;
            while (!fields_.empty() && fields_.back().isEmpty()) fields_.pop_back();
            if (fields_.empty()) continue;
            row.number = number;
            row.cells.clear();
            row.cells.resize(fields_.size());
            for (size_t i = 0; i < fields_.size(); ++i) {
                if (fields_[i].isEmpty()) continue;
                row.cells[i].kind = Cell::Kind::Text;
                row.cells[i].text = fields_[i];
            }
            return true;
        }
    }

    double progress() const override {
        const qint64 size = source_->size();
        return size > 0 ? qMin(1.0, double(text_.bytesRead()) / double(size)) : 1.0;
    }

private:
    // A line break at the reader: CR LF, LF or CR, taken.
    bool takeLineBreak(QChar c) {
        if (c == u'\n') {
            text_.take();
        } else if (c == u'\r') {
            text_.take();
            QChar after;
            if (text_.peek(after) && after == u'\n') text_.take();
        } else {
            return false;
        }
        return true;
    }

    void append(QString& field, QChar c) {
        if (field.size() >= limits_.cellChars)
            throw EBadSheet(QStringLiteral("第 %1 行有一格的文字超过 %2 个字").arg(record_).arg(limits_.cellChars));
        field.append(c);
    }

    void endField(QString& field) {
        if (int(fields_.size()) >= limits_.csvFields)
            throw EBadSheet(QStringLiteral("第 %1 行超过 %2 列").arg(record_).arg(limits_.csvFields));
        fields_.push_back(field);
        field.clear();
    }

    // Reads one record into fields_; false at the end of the text.
    bool readRecord() {
        fields_.clear();
        QChar c;
        if (!text_.peek(c)) return false;
        QString field;
        bool fieldStart = true;
        for (;;) {
            if (!text_.peek(c)) {
                endField(field);
                return true;
            }
            if (fieldStart && c == u'"') {
                text_.take();
                readQuoted(field);
                fieldStart = false;
                continue;
            }
            fieldStart = false;
            if (c == separator_) {
                text_.take();
                endField(field);
                fieldStart = true;
                continue;
            }
            if (takeLineBreak(c)) {
                endField(field);
                return true;
            }
            text_.take();
            append(field, c);
        }
    }

    // The inside of a quoted field, up to its closing quote (or the end of
    // the text, which closes it too).
    void readQuoted(QString& field) {
        QChar c;
        while (text_.peek(c)) {
            if (c == u'"') {
                text_.take();
                QChar after;
                if (!text_.peek(after) || after != u'"') return;
                text_.take();
                append(field, c);
            } else if (!takeLineBreak(c)) {
                text_.take();
                append(field, c);
            } else {
                // The break stands in the field as a line feed, whatever it was.
                append(field, u'\n');
            }
        }
    }

    std::unique_ptr<ByteSource> source_;
    CharStream text_;
    QChar separator_;
    Limits limits_;
    int record_ = 1;  // the record being read, counted from 1 as the sheet's rows are
    std::vector<QString> fields_;
};

}  // namespace

std::unique_ptr<SheetReader> openCsv(std::unique_ptr<ByteSource> source, const Limits& limits) {
    const TextEncoding encoding = scanEncoding(*source);
    const QChar named = namedSeparator(*source, encoding);
    const QChar separator = named.isNull() ? guessSeparator(*source, encoding) : named;
    return std::make_unique<CsvReader>(std::move(source), encoding, separator, !named.isNull(), limits);
}

}  // namespace sheet

/*
 * Implements the shared editor controls: a colour combo box that keeps colours as packed integers,
 * an editable font size box whose validator both filters typing and is reused to read or repair
 * the text, a three-by-three anchor pad that draws a glyph on the chosen button, and factories for
 * spin edits and track bars. In the colour box, Select is the one path that sets the value, the
 * current entry and the index to fall back to. OnActivated handles only the user's choices and is
 * the only place that emits ColorEdited.
 */
#include "editor/ui/EditorWidgets.h"

#include "support/ui/SpinEdit.h"
#include "support/ui/TypedComboText.h"
#include "support/ui/UiServices.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QValidator>
#include <cmath>

// Bits above 23 are ignored. For example, 0x00FF8040 gives red 0x40 (64), green 0x80 (128) and
// blue 0xFF (255).
QColor StoredToQColor(qint32 stored) {
    const quint32 v = static_cast<quint32>(stored);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

// This is the inverse of StoredToQColor, and alpha is dropped. For example, QColor(255, 0, 0)
// gives 0x0000FF, which is 255.
qint32 QColorToStored(const QColor& c) {
    return qint32(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

namespace {

// The border uses width - 1 and height - 1 so that the one-pixel dark grey outline stays inside
// the 16x12 pixmap.
QIcon Swatch(const QColor& c) {
    QPixmap pm(16, 12);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

struct TNamedColor {
    const char* Name;
    int R, G, B;
};

// The sixteen basic colours of a desktop colour box.
const TNamedColor kBasicColors[] = {
    {"黑色", 0, 0, 0},       {"褐红色", 128, 0, 0},   {"绿色", 0, 128, 0},     {"橄榄色", 128, 128, 0},
    {"深蓝色", 0, 0, 128},   {"紫色", 128, 0, 128},   {"深青色", 0, 128, 128}, {"灰色", 128, 128, 128},
    {"银色", 192, 192, 192}, {"红色", 255, 0, 0},     {"酸橙色", 0, 255, 0},   {"黄色", 255, 255, 0},
    {"蓝色", 0, 0, 255},     {"紫红色", 255, 0, 255}, {"浅绿色", 0, 255, 255}, {"白色", 255, 255, 255},
};

const QString kCustomCaption = QStringLiteral("自定义...");

} // namespace

// Entries 0..15 carry their stored colour as item data. The caption entry is added last with no
// data, so FCustomIndex starts at 16.
TColorBox::TColorBox(TUiServices& ui, QWidget* parent) : QComboBox(parent), FUi(ui) {
    for (const TNamedColor& c : kBasicColors) {
        const QColor q(c.R, c.G, c.B);
        addItem(Swatch(q), QString::fromUtf8(c.Name), QColorToStored(q));
    }
    addItem(kCustomCaption);
    FCustomIndex = count() - 1;
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TColorBox::OnActivated);
}

// The captioned entry has no data, so findData cannot really match it. The check against
// FCustomIndex only guards against that. If the stored colour is already in the extra slot 16,
// findData finds it and nothing is rewritten.
void TColorBox::Select(qint32 stored) {
    FValue = stored;
    int at = findData(stored);
    if (at < 0 || at == FCustomIndex) {
        // A colour outside the basic ones gets its own entry just before "自定义...".
        const QColor q = StoredToQColor(stored);
        // The caption is the colour as upper-case hex. For example, stored 0x123456 gives
        // QColor(0x56, 0x34, 0x12), which shows as "#563412".
        const QString caption = q.name(QColor::HexRgb).toUpper();
        // An index past 16 means the extra entry already exists, so it is overwritten in place.
        // This keeps the list at no more than 18 entries. The first foreign colour instead inserts
        // at 16 and pushes "自定义..." to 17.
        if (FCustomIndex > 16) {
            setItemIcon(16, Swatch(q));
            setItemText(16, caption);
            setItemData(16, stored);
        } else {
            insertItem(16, Swatch(q), caption, stored);
            FCustomIndex = count() - 1;
        }
        at = 16;
    }
    setCurrentIndex(at);
    // FLastIndex is the entry that OnActivated restores when the colour dialog is cancelled.
    FLastIndex = at;
}

void TColorBox::SetColorValue(qint32 stored) {
    Select(stored);
}

// The view's minimum width is the widest item hint, plus the scroll bar extent, plus both frames.
// It must be set before the base class lays out and shows the popup.
void TColorBox::showPopup() {
    // The popup is as wide as the box by default, which cuts names off in a narrow box.
    QAbstractItemView* v = view();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest =
            qMax(widest, v->sizeHintForIndex(model()->index(i, modelColumn(), rootModelIndex())).width());
    const int scroll = v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v->verticalScrollBar());
    v->setMinimumWidth(widest + scroll + 2 * v->frameWidth());
    QComboBox::showPopup();
}

// The dialog opens on the current colour. If it is cancelled or returns an invalid colour, the
// previous entry comes back and nothing is emitted. Picking the extra slot 16 reads the colour
// back from its item data.
void TColorBox::OnActivated(int index) {
    if (index == FCustomIndex) {
        const std::optional<QColor> c = FUi.GetColor(this, StoredToQColor(FValue));
        if (!c || !c->isValid()) {
            setCurrentIndex(FLastIndex);
            return;
        }
        Select(QColorToStored(*c));
    } else {
        Select(itemData(index).toInt());
    }
    emit ColorEdited(FValue);
}

namespace {

// Typing checks are as follows. Empty text is Intermediate. Any non-digit, including a sign or a
// space, is Invalid. A number above kMax, or one too long for toLongLong, is replaced by "3000"
// with the cursor at the end. A value below kMin, such as "0" or "00", stays Intermediate until
// fixup raises it to 1.
class TSizeValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        if (input.isEmpty()) return Intermediate;
        for (QChar ch : input)
            if (ch < u'0' || ch > u'9') return Invalid;
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        if (!ok || v > TSizeBox::kMax) {
            input = QString::number(TSizeBox::kMax);
            pos = input.size();
            return Acceptable;
        }
        return v < TSizeBox::kMin ? Intermediate : Acceptable;
    }
    void fixup(QString& input) const override {
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        if (input.isEmpty() || !ok)
            input = QString::number(TSizeBox::kFallback);
        else
            input =
                QString::number(qBound<qlonglong>(qlonglong(TSizeBox::kMin), v, qlonglong(TSizeBox::kMax)));
    }
};

} // namespace

// NoInsert keeps typed sizes out of the list. The validator is parented to the box, so the box
// owns it.
TSizeBox::TSizeBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        addItem(QString::number(s));
    lineEdit()->setValidator(new TSizeValidator(this));
    KeepTypedText(this); // "4" stays 4, not the listed 48
    setEditText(QString::number(kFallback));
    connect(lineEdit(), &QLineEdit::editingFinished, this, &TSizeBox::NormalizeSizeBox);
}

// Only text that the validator does not accept goes through fixup. The edit text is rewritten only
// when it actually differs.
void TSizeBox::NormalizeSizeBox() {
    QString t = currentText();
    int pos = 0;
    if (lineEdit()->validator()->validate(t, pos) != QValidator::Acceptable)
        lineEdit()->validator()->fixup(t);
    if (t != currentText()) setEditText(t);
}

// The check runs on a copy of the text, so the box's own text never changes here. For example,
// "5000" is read as 3000 and "0" is read as 0.
int TSizeBox::SizeValue() const {
    QString t = currentText();
    int pos = 0;
    if (lineEdit()->validator()->validate(t, pos) != QValidator::Acceptable) return 0;
    return t.toInt();
}

void TSizeBox::SetSizeValue(int size) {
    setEditText(QString::number(size));
}

// Button i sits at row i / 3 and column i % 3, and its tag and signal value are i + 1. For
// example, i = 5 is "CenterRight" at row 1, column 2, anchor 6. The lambda captures i by value so
// that each button reports its own anchor.
TAnchorPad::TAnchorPad(const QString& prefix, QWidget* parent) : QWidget(parent) {
    static const char* const names[9] = {"TopLeft",     "TopCenter",  "TopRight",     "CenterLeft", "Center",
                                         "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(prefix + QLatin1String(names[i]));
        b->setProperty("tag", i + 1);
        b->setFixedSize(24, 22);
        b->setIconSize(QSize(16, 16));
        b->setStyleSheet(QStringLiteral("padding: 0px;")); // room for the glyph under any skin
        connect(b, &QToolButton::clicked, this, [this, i] { emit AnchorClicked(i + 1); });
        grid->addWidget(b, i / 3, i % 3);
        FButtons[i] = b;
    }
}

namespace {

// The glyph of the chosen anchor: a dot for the centre, else an arrow towards the corner or
// edge the watermark is placed against.
QIcon AnchorGlyph(int anchor) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::black);
    // This maps anchor 1..9 to a grid step of -1..1. For example, anchor 3 gives dx = 1 and dy =
    // -1, which is top-right.
    const int dx = (anchor - 1) % 3 - 1, dy = (anchor - 1) / 3 - 1;
    const QPointF c(8, 8);
    if (dx == 0 && dy == 0) {
        p.drawEllipse(c, 3.5, 3.5);
        return QIcon(pm);
    }
    // The direction is normalised so diagonal arrows are as long as straight ones. The tip is 6.5
    // pixels from the centre and the tail is 5.5 pixels behind it.
    const QPointF dir = QPointF(dx, dy) / std::hypot(double(dx), double(dy));
    const QPointF tip = c + dir * 6.5, tail = c - dir * 5.5;
    // The shaft stops 2 pixels before the tip, inside the head.
    p.drawLine(tail, tip - dir * 2);
    // side is perpendicular to dir. The head is a filled triangle 5 pixels long and 7 wide, drawn
    // with no pen.
    const QPointF side(-dir.y(), dir.x());
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{tip, tip - dir * 5 + side * 3.5, tip - dir * 5 - side * 3.5});
    return QIcon(pm);
}

} // namespace

void TAnchorPad::ShowAnchor(int anchor) {
    // An out-of-range anchor leaves every icon as it was.
    if (anchor < 1 || anchor > 9) return;
    for (int i = 0; i < 9; ++i)
        FButtons[i]->setIcon(i + 1 == anchor ? AnchorGlyph(anchor) : QIcon());
}

TSpinEdit* MakeSpinEdit(const QString& name, int min, int max, int fallback, QWidget* parent) {
    auto* s = new TSpinEdit(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->SetFallback(fallback);
    // The start value is the fallback clamped into the range, so an out-of-range fallback still
    // gives a legal value. For example, range 1..10 with fallback 0 starts at 1.
    s->setValue(qBound(min, fallback, max));
    return s;
}

QSlider* MakeTrackBar(const QString& name, int min, int max, int tickInterval, QWidget* parent) {
    auto* t = new QSlider(Qt::Horizontal, parent);
    t->setObjectName(name);
    t->setRange(min, max);
    t->setTickPosition(QSlider::TicksBelow);
    t->setTickInterval(tickInterval);
    // The page step equals the tick interval, so paging moves exactly one tick. On a 0..255 bar
    // with interval 10, that is 10.
    t->setPageStep(tickInterval);
    return t;
}

// Status bar panes and the command-line edit.
#include "frame/ui/zstatusbar.h"

#include "frame/cmdlineinput.h"
#include "frame/ui/afterfirstpaint.h"
#include "frame/ui/repaintafter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Control characters in caret notation; the caret index follows.
QString displayForm(const QString &text, int caret, int *displayCaret)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (i == caret)
            *displayCaret = out.size();
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == 0x7f) {
            out += u'^';
            out += QChar(c == 0x7f ? u'?' : char16_t(c + 0x40));
        } else {
            out += text[i];
        }
    }
    if (caret >= text.size())
        *displayCaret = out.size();
    return out;
}

// The metrics of a font, made when first asked for: a text whose advances
// are all kept needs none.
class CLazyMetrics {
public:
    explicit CLazyMetrics(const QFont &font) : m_font(font) {}
    const QFontMetrics &get()
    {
        if (!m_fm)
            m_fm.emplace(m_font);
        return *m_fm;
    }

private:
    const QFont &m_font;
    std::optional<QFontMetrics> m_fm;
};

// The advance of a character in a font; those of the basic Latin
// characters are kept for the font asked last (the status bar's).
int advanceOf(const QFont &font, CLazyMetrics &fm, QChar c)
{
    static QFont cachedFor;
    static std::array<qint16, 128> cached;
    static bool valid = false;
    const char16_t u = c.unicode();
    if (u >= 128)
        return fm.get().horizontalAdvance(c);
    if (!valid || !(cachedFor == font)) {
        cachedFor = font;
        cached.fill(-1);
        valid = true;
    }
    if (cached[u] < 0)
        cached[u] = qint16(std::clamp(fm.get().horizontalAdvance(c), 0, 32767));
    return cached[u];
}

// Measures the printable basic Latin characters of the font at once: the
// first command line typed then reads every advance from the table instead
// of loading a glyph with each key.
void measureBasicLatin(const QFont &font)
{
    CLazyMetrics fm(font);
    for (char16_t u = 0x20; u < 0x7f; ++u)
        advanceOf(font, fm, QChar(u));
}

// True when text is surely narrower than limit in font, told without
// shaping it: the characters' own advances summed. Digits, blanks and
// punctuation are set side by side as they are (the line and column
// indicator); other text gets a quarter and a line's height to spare (no
// kerning or ligature widens a text by that much). A text it cannot tell
// so (too wide to be sure, or with characters outside the basic plane) is
// measured by the caller.
bool surelyNarrower(const QFont &font, QStringView text, int limit)
{
    CLazyMetrics fm(font);
    bool plain = true;
    int w = 0;
    for (QChar c : text) {
        if (c.isSurrogate())
            return false;
        const char16_t u = c.unicode();
        plain = plain && u < 128 && !((u | 0x20) >= u'a' && (u | 0x20) <= u'z');
        w += advanceOf(font, fm, c);
        if (w >= limit)
            return false;
    }
    const int spare = plain ? 2 : w / 4 + fm.get().height();
    return w + spare < limit;
}

bool printableBasicLatin(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

QList<QGlyphRun> lineGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e9);
    layout.endLayout();
    return layout.glyphRuns();
}

QFont statusFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(12);
    return f;
}

}  // namespace

QFont unshapedFont(const QFont &font)
{
    QFont f = font;
    f.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return f;
}

bool basicLatinSetsPlainly(const QFont &font)
{
    // Kept by the font's key: a QFont may not outlive the application.
    static QString askedFor;
    static bool plainly = false;
    if (!askedFor.isEmpty() && askedFor == font.key())
        return plainly;
    // Every ordered pair of the 95 characters side by side once: a de
    // Bruijn sequence, the words of one character and of two ascending ones
    // in order, then the first character again.
    QString pairs;
    pairs.reserve(95 * 95 + 1);
    for (char16_t a = 0x20; a < 0x7f; ++a) {
        pairs += QChar(a);
        for (char16_t b = a + 1; b < 0x7f; ++b) {
            pairs += QChar(a);
            pairs += QChar(b);
        }
    }
    pairs += QChar(u' ');
    const QList<QGlyphRun> shaped = lineGlyphs(pairs, font), unshaped = lineGlyphs(pairs, unshapedFont(font));
    bool same = shaped.size() == unshaped.size();
    for (qsizetype i = 0; same && i < shaped.size(); ++i)
        same =
            shaped[i].glyphIndexes() == unshaped[i].glyphIndexes() && shaped[i].positions() == unshaped[i].positions();
    askedFor = font.key();
    plainly = same;
    return plainly;
}

CMessagePane::CMessagePane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pane0"));
    setMinimumWidth(50);
}

void CMessagePane::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A key of vi command mode shows itself here and clears itself again
    // before its handling ends: just before the window paints, the pane
    // looks whether its text then differs from what it shows. The pane
    // stays the window's event filter (a key after key installs none).
    if (m_checkArmed && m_checkWindow)
        return;
    QWidget *w = window();
    if (w == this || !isVisible()) {
        update();
        return;
    }
    if (m_checkWindow != w) {
        if (m_checkWindow)
            m_checkWindow->removeEventFilter(this);
        m_checkWindow = w;
        w->installEventFilter(this);
    }
    m_checkArmed = true;
    QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool CMessagePane::eventFilter(QObject *watched, QEvent *e)
{
    if (m_checkArmed && e->type() == QEvent::UpdateRequest && watched == m_checkWindow) {
        m_checkArmed = false;
        if (m_text != m_painted)
            update();
    }
    return QWidget::eventFilter(watched, e);
}

QSize CMessagePane::sizeHint() const
{
    return QSize(50, fontMetrics().height());
}

void CMessagePane::paintEvent(QPaintEvent *)
{
    m_painted = m_text;
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter), m_text);
}

CIndicatorPane::CIndicatorPane(const QString &sizing, QWidget *parent) : QFrame(parent), m_sizing(sizing)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    m_width = widthFor(QString());
}

int CIndicatorPane::widthFor(const QString &text) const
{
    if (m_sizingWidth < 0)
        m_sizingWidth = QFontMetrics(font()).horizontalAdvance(m_sizing) + 10;
    // The line and column change with every caret move: a text that surely
    // fits the sizing width is not measured.
    if (surelyNarrower(font(), text, m_sizingWidth - 2 * frameWidth()))
        return m_sizingWidth;
    return std::max(m_sizingWidth, QFontMetrics(font()).horizontalAdvance(text) + 2 * frameWidth());
}

void CIndicatorPane::changeEvent(QEvent *e)
{
    QFrame::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        m_sizingWidth = -1;
}

void CIndicatorPane::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (const int w = widthFor(text); w != m_width) {
        m_width = w;
        updateGeometry();
    }
    // The line and column change with every caret move: the text's rows
    // go to the screen first.
    repaintAfterWindowPaint(this);
}

QSize CIndicatorPane::sizeHint() const
{
    return QSize(m_width, fontMetrics().height() + 2 * frameWidth());
}

void CIndicatorPane::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(Qt::AlignCenter), m_text);
}

CSBEdit::CSBEdit(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("commandLineEdit"));
    setFrame(false);
    // A click places the caret and leaves the focus where it is: the keys
    // of the command line keep their one way in.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QLineEdit::textEdited, this, &CSBEdit::onEdited);
}

void CSBEdit::setCommandFont(const QFont &font)
{
    m_shapedFont = font;
    m_basicLatinPlain = false;
    setFont(font);
}

void CSBEdit::learnPlainSetting()
{
    m_basicLatinPlain = basicLatinSetsPlainly(m_shapedFont);
    useFontFor(text());
}

void CSBEdit::useFontFor(const QString &text)
{
    const bool plain = m_basicLatinPlain && printableBasicLatin(text);
    if (plain != laysOutPlainly())
        setFont(plain ? unshapedFont(m_shapedFont) : m_shapedFont);
}

void CSBEdit::record(const QString &text, int caret)
{
    m_text = text;
    m_caret = caret < 0 ? int(text.size()) : qMin(caret, int(text.size()));
    m_display = displayForm(m_text, m_caret, &m_displayCaret);
    m_behind = true;
}

namespace {
// Posted to the edit for its fill in the event loop's next turn: at the
// normal priority it comes before the window's paint (a low-priority event).
const QEvent::Type kCatchUpEvent = QEvent::Type(QEvent::registerEventType());
}  // namespace

void CSBEdit::setTextAndCaret(const QString &text, int caret)
{
    record(text, caret);
    if (hasFocus())
        catchUp();
    else if (m_inSight)
        catchUpSoon();
}

void CSBEdit::catchUpSoon()
{
    if (!m_behind || m_catchUpPosted)
        return;
    m_catchUpPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kCatchUpEvent));
}

void CSBEdit::catchUp()
{
    if (!m_behind)
        return;
    m_behind = false;
    m_filling = true;
    // Every typed key of a command line comes here while the edit is in
    // sight, and the line edit lays out every new text: a text it shows
    // already is not given again, a caret that a new text leaves where it
    // belongs (at the end) is not placed again, and a text of basic Latin
    // is not shaped where the font sets it the same without.
    if (text() != m_display) {
        useFontFor(m_display);
        setText(m_display);
        if (m_displayCaret != int(m_display.size()))
            setCursorPosition(m_displayCaret);
    } else if (hasSelectedText() || cursorPosition() != m_displayCaret) {
        setSelection(m_displayCaret, 0);
        setCursorPosition(m_displayCaret);
    }
    m_filling = false;
}

void CSBEdit::setInSight(bool inSight)
{
    m_inSight = inSight;
    if (inSight)
        catchUpSoon();
}

void CSBEdit::focusInEvent(QFocusEvent *e)
{
    catchUp();
    QLineEdit::focusInEvent(e);
}

void CSBEdit::keyPressEvent(QKeyEvent *e)
{
    // The edit never edits by itself: characters go to the command-line host,
    // which shows the command line again.
    int vk = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        vk = 0x25;
        break;
    case Qt::Key_Right:
        vk = 0x27;
        break;
    case Qt::Key_Up:
        vk = 0x26;
        break;
    case Qt::Key_Down:
        vk = 0x28;
        break;
    case Qt::Key_Home:
        vk = 0x24;
        break;
    case Qt::Key_End:
        vk = 0x23;
        break;
    case Qt::Key_Delete:
        vk = 0x2E;
        break;
    default:
        break;
    }
    const int bits =
        (e->modifiers() & Qt::ShiftModifier ? 0x04 : 0) | (e->modifiers() & Qt::ControlModifier ? 0x08 : 0);
    if (vk && m_host && m_host->commandLineKeyDown(vk, bits))
        return;
    const QString t = e->text();
    if (m_host && t.size() == 1 && t[0].unicode() != 0x7f
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_host->processKey(t[0].unicode(), 1);
        return;
    }
    if (m_host && t.size() == 1 && t[0].unicode() < 0x20) {
        m_host->processKey(t[0].unicode(), 1);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void CSBEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    int start = selectionStart();
    int end = start < 0 ? cursorPosition() : start + int(selectedText().size());
    if (start < 0)
        start = cursorPosition();
    if (start == 0 && end == 0) {
        // Index 0 holds the leading ':', '/' or '?'.
        setCursorPosition(1);
        start = 1;
    }
    m_caret = start;
    m_displayCaret = start;
    if (m_host)
        m_host->setCommandLineCursor(start);
}

void CSBEdit::paintEvent(QPaintEvent *e)
{
    QLineEdit::paintEvent(e);
    // The line edit draws its caret only while it has the focus; the
    // command line's caret shows whoever has it.
    if (hasFocus() || !m_inSight)
        return;
    const QRect r = cursorRect();
    QPainter p(this);
    p.fillRect(QRect(r.center().x(), r.top(), 1, r.height()), palette().color(QPalette::Text));
}

void CSBEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty()) {
        QString s = e->commitString().left(1023);
        if (m_host && m_host->inCommandLine())
            m_host->commandLineInputString(s);
        e->accept();
        return;
    }
    // A composition is shaped unless it is basic Latin too.
    useFontFor(text() + e->preeditString());
    QLineEdit::inputMethodEvent(e);
}

bool CSBEdit::event(QEvent *e)
{
    // Moving the edit into sight sends it these at once: the fill waits for
    // the turn of the event loop all the same.
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::ZOrderChange:
        break;
    default:
        if (m_behind && m_inSight)
            catchUp();
        break;
    }
    if (e->type() == kCatchUpEvent) {
        m_catchUpPosted = false;
        return true;
    }
    // Tab never moves the focus out of the command line.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (m_host)
                m_host->processKey(u'\t', 1);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CSBEdit::onEdited(const QString &text)
{
    if (m_filling)
        return;
    m_text = text;
    m_display = text;
    m_caret = cursorPosition();
    m_displayCaret = m_caret;
    if (m_host)
        m_host->commandLineTextChanged(m_text, m_caret);
}

CZStatusBar::CZStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setFont(statusFont());
    setSizeGripEnabled(true);
    struct {
        int id;
        const char16_t *sizing;
    } panes[] = {
        {ZnPane::Message, nullptr},
        {ZnPane::ScriptState, u"STOP"},
        {ZnPane::LineColumn, u"00000000, 000000"},
        {ZnPane::MacroRec, u"REC"},
        {ZnPane::Mode, u"挿入"},
        {ZnPane::EditProtect, u"書禁"},
    };
    for (const auto &p : panes) {
        if (p.id == ZnPane::Message) {
            m_message = new CMessagePane(this);
            addWidget(m_message, 1);
            continue;
        }
        auto *label = new CIndicatorPane(QString::fromUtf16(p.sizing), this);
        label->setObjectName(QStringLiteral("pane%1").arg(p.id));
        addPermanentWidget(label);
        m_panes.push_back({p.id, label});
    }
    m_edit = new CSBEdit(this);
    m_edit->setCommandFont(font());
    m_edit->installEventFilter(this);
    paneLabel(ZnPane::EditProtect)->installEventFilter(this);
    showEdit(false);
    // Once the window has been painted and the event loop is idle.
    afterFirstPaint(this, [this] {
        measureBasicLatin(font());
        m_edit->learnPlainSetting();
    });
}

void CZStatusBar::setHost(ICommandLineInput *host)
{
    m_host = host;
    m_edit->setHost(host);
}

CIndicatorPane *CZStatusBar::paneLabel(int id) const
{
    for (const SPane &p : m_panes)
        if (p.id == id)
            return p.label;
    return nullptr;
}

void CZStatusBar::setPaneText(int id, const QString &text)
{
    if (id == ZnPane::Message)
        m_message->setText(text);
    else if (CIndicatorPane *l = paneLabel(id))
        l->setText(text);
}

QString CZStatusBar::paneText(int id) const
{
    if (id == ZnPane::Message)
        return m_message->text();
    CIndicatorPane *l = paneLabel(id);
    return l ? l->text() : QString();
}

void CZStatusBar::setFrameworkText(const QString &text)
{
    if (m_pane0.acceptFrameworkText(text))
        setPaneText(ZnPane::Message, text);
}

void CZStatusBar::setProgramText(const QString &text)
{
    m_pane0.setProgramText();
    setPaneText(ZnPane::Message, text);
}

void CZStatusBar::showEdit(bool show)
{
    m_editShown = show;
    m_edit->setInSight(show);
    layoutEdit();
}

void CZStatusBar::layoutEdit()
{
    if (m_editShown) {
        const QRect r = m_message->geometry();
        m_edit->setGeometry(2, r.top(), qMax(0, r.right() - 2), r.height());
        m_edit->show();
        m_edit->raise();
    } else {
        m_edit->setGeometry(0, -100, width(), 99);
    }
}

void CZStatusBar::focusEdit()
{
    m_edit->catchUp();
    m_edit->setEnabled(true);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CZStatusBar::clearEditText()
{
    m_edit->setTextAndCaret(QString(), 0);
}

void CZStatusBar::getEditSel(int &start, int &end) const
{
    m_edit->catchUp();
    start = m_edit->selectionStart();
    if (start < 0) {
        start = end = m_edit->cursorPosition();
        return;
    }
    end = start + int(m_edit->selectedText().size());
}

void CZStatusBar::showCommandLine(const QString &display, int caret)
{
    CLazyMetrics fm(font());
    const int paneWidth = m_message->width();
    m_firstShown = commandLineFirstShown(caret, m_firstShown, paneWidth, [&](int from, int to) {
        // A short line fits without being measured (the usual case: one
        // call per typed key).
        const QStringView part = QStringView(display).mid(from, to - from);
        return surelyNarrower(font(), part, paneWidth) ? 0 : fm.get().horizontalAdvance(part.toString());
    });
    m_caretOffset = caret - m_firstShown;
    setPaneText(ZnPane::Message, display.mid(m_firstShown));
    // The edit shows the same line, unless its text was given already.
    if (!m_edit->shows(display, caret))
        m_edit->setTextAndCaret(display, caret);
}

void CZStatusBar::showCommandLineText(const QString &text, int caret)
{
    m_edit->setTextAndCaret(text, caret);
    showCommandLine(m_edit->displayText(), m_edit->displayCaret());
}

void CZStatusBar::placeImeWindow()
{
    // The input method asks the focused widget for its cursor rectangle.
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void CZStatusBar::resizeEvent(QResizeEvent *e)
{
    QStatusBar::resizeEvent(e);
    if (width() > 0 && height() > 0)
        layoutEdit();
}

bool CZStatusBar::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == paneLabel(ZnPane::EditProtect) && e->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        Q_EMIT editProtectClicked();
        return true;
    }
    return QStatusBar::eventFilter(watched, e);
}

// The colour settings sheet (see colorsheetdlg.h).

#include "settings/ui/colorsheetdlg.h"

#include "engine/effectgate.h"
#include "engine/profile.h"
#include "engine/ui/dialogbuttons.h"
#include "settings/colornames.h"
#include "settings/colorrules.h"
#include "settings/globalsettings_store.h"
#include "settings/typerules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The hooks below live in function-local statics: each is built empty on first use, and an empty
// one selects the built-in behaviour of its caller.
ColorRefConverter &converter()
{
    static ColorRefConverter fn;
    return fn;
}

ColorPickFn &pickHook()
{
    static ColorPickFn fn;
    return fn;
}

StartProgramFn &startHook()
{
    static StartProgramFn fn;
    return fn;
}

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

}  // namespace

void setColorRefConverter(ColorRefConverter fn)
{
    converter() = std::move(fn);
}

// Converts a settings colour for drawing. An installed converter decides alone; the rest of the
// function is the fallback without one.
QColor colorRefToQColor(uint32_t ref)
{
    if (converter())
        return converter()(ref);
    // A value with any of the top eight bits set is not taken as plain RGB here, so it gets a
    // neutral gray instead of a colour made from its low bytes.
    if (ref & 0xFF000000u)
        return QColor(Qt::gray);
    // Red sits in the lowest byte: 0x0000FF gives (255, 0, 0), and 0xFF0000 gives (0, 0, 255).
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

void setColorPickHook(ColorPickFn fn)
{
    pickHook() = std::move(fn);
}

void setStartProgramHook(StartProgramFn fn)
{
    startHook() = std::move(fn);
}

// ---------------------------------------------------------------- CColorButton

CColorButton::CColorButton(QWidget *parent) : QPushButton(parent)
{
    setMinimumSize(40, 20);
    setMaximumHeight(22);
}

// Unlike setColor, which loads a value without touching the flag, this marks the button as
// changed. Nothing here clears the flag again, so picking the old colour once more still counts as
// a change.
void CColorButton::takePickedColor(uint32_t color)
{
    m_color = color;
    m_changed = true;
    update();
}

void CColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    // Outer frame: highlight at the top and left, dark shadow at the bottom
    // and right; inner bottom and right in the shadow colour.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    // The swatch keeps three pixels free on each side for the frame and the focus line. On a
    // button 40 pixels wide it covers x 3 to 36.
    const QRect inside = rect().adjusted(3, 3, -3, -3);
    const QColor c = colorRefToQColor(m_color);
    p.fillRect(inside, c);
    if (hasFocus()) {
        // The focus line uses the inverse of each channel so that it differs from the swatch:
        // (255, 0, 0) gives (0, 255, 255). It runs just outside the swatch, at x 2 and 37 on a
        // button 40 pixels wide.
        QPen pen(QColor(c.red() ^ 255, c.green() ^ 255, c.blue() ^ 255), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(inside.adjusted(-1, -1, 0, 0));
    }
}

// ---------------------------------------------------------------- CColorListCtrl

namespace {

// Paints column 2 as a colour swatch while the list has swatches on. The cell itself holds no
// colour: it is looked up from the name in column 1 at each paint, so changing the name is enough
// to change the swatch. A name that is not found leaves the cell unpainted.
class SwatchDelegate : public QStyledItemDelegate {
public:
    explicit SwatchDelegate(CColorListCtrl *list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != 2 || !m_list->swatches()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        uint32_t v = 0;
        const QString name = index.sibling(index.row(), 1).data().toString();
        if (colorFromName(name, v))
            p->fillRect(option.rect.adjusted(1, 1, -1, -1), colorRefToQColor(v));
    }

private:
    CColorListCtrl *m_list;
};

}  // namespace

CColorListCtrl::CColorListCtrl(QWidget *parent) : QTableWidget(parent)
{
    setItemDelegate(new SwatchDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setShowGrid(false);
}

void CColorListCtrl::setSwatches(bool on)
{
    m_swatches = on;
    viewport()->update();
}

// The base class handles the press first, then a left click on a row selects it and puts the
// current cell on the name column. A click below the last row gives row -1 and is left to the base
// class.
void CColorListCtrl::mousePressEvent(QMouseEvent *e)
{
    QTableWidget::mousePressEvent(e);
    const int row = rowAt(e->position().toPoint().y());
    if (e->button() == Qt::LeftButton && row >= 0) {
        selectRow(row);
        setCurrentCell(row, 1);
        setFocus();
    }
}

// Runs a modal list built from colorNameTable. The incoming colour only serves to preselect a row.
// Cancelling, or accepting with no current row, returns false before the colour is written.
bool pickColorByName(QWidget *parent, uint32_t &color)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("色の選択"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *list = new CColorListCtrl(&dlg);
    list->setColumnCount(3);
    list->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("色名"), QStringLiteral("色")});
    list->setRowCount(COLOR_NAME_COUNT);
    int current = -1;
    for (int i = 0; i < COLOR_NAME_COUNT; ++i) {
        list->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        list->setItem(i, 1, new QTableWidgetItem(QLatin1String(colorNameTable[i].name)));
        list->setItem(i, 2, new QTableWidgetItem(QString()));
        // The first match wins, so when several names share one value the topmost is preselected.
        // A colour without a name leaves current at -1 and nothing is selected.
        if (current < 0 && colorNameTable[i].value == color)
            current = i;
    }
    list->setSwatches(true);
    list->horizontalHeader()->resizeSection(0, 40);
    list->horizontalHeader()->resizeSection(1, 150);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    if (current >= 0) {
        list->selectRow(current);
        list->setCurrentCell(current, 1);
    }
    layout->addWidget(list);
    layout->addWidget(okCancelButtons(&dlg));
    QObject::connect(list, &QTableWidget::cellDoubleClicked, &dlg, &QDialog::accept);
    dlg.resize(300, 440);
    // Scrolling comes after the resize so that the row is centred for the final size of the
    // dialog.
    if (current >= 0)
        list->scrollToItem(list->item(current, 1), QAbstractItemView::PositionAtCenter);
    if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0)
        return false;
    QTableWidgetItem *item = list->item(list->currentRow(), 1);
    return item && colorFromName(item->text(), color);
}

// The single path by which the pages change a button's colour through a picker. An installed hook
// replaces both pickers; otherwise mode 0 opens the name list and any other mode the standard
// dialog. The button is touched only on success, so a cancelled pick leaves both its colour and
// its changed flag alone.
bool pickColor(CColorButton *button, int mode)
{
    if (!button)
        return false;
    uint32_t color = button->color();
    bool ok = false;
    if (pickHook()) {
        ok = pickHook()(button, mode, color);
    } else if (mode == 0) {
        ok = pickColorByName(button, color);
    } else {
        const QColor c = QColorDialog::getColor(colorRefToQColor(color), button->window());
        // A cancelled QColorDialog returns an invalid colour, which leaves ok false.
        if (c.isValid()) {
            color = rgbColor(c.red(), c.green(), c.blue());
            ok = true;
        }
    }
    if (ok)
        button->takePickedColor(color);
    return ok;
}

// ---------------------------------------------------------------- page 1

CColorPropertyPage1::CColorPropertyPage1(CColorPropertySheet *sheet) : QWidget(sheet), m_sheet(sheet)
{
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    constexpr int kRows = 12;
    for (int i = 0; i < kColorButtonCount; ++i) {
        const SColorElementDef &def = colorButtonTable[i];
        // Entries run down a column of 12 before starting the next pair of grid columns: entry 13
        // goes to row 1, with its label in column 2 and its button in column 3.
        const int row = i % kRows;
        const int col = (i / kRows) * 2;
        QWidget *label = nullptr;
        for (int t = 0; t < kColorToggleCount; ++t) {
            // Toggles are tied to buttons by equal label text alone. The sheet's result() reads
            // each toggle without a null check, so every label in colorToggleTable must also occur
            // in colorButtonTable; rename both together.
            if (QString::fromUtf16(colorToggleTable[t].label) == QString::fromUtf16(def.label)) {
                auto *check = new QCheckBox(text(colorToggleTable[t].label), this);
                check->setChecked(sheet->type().bools[colorToggleTable[t].setting] != 0);
                const int setting = colorToggleTable[t].setting;
                // A click is only recorded in m_changes. The type's own flag is not written here,
                // so toggles take no part in the live preview; their state is read from the
                // checkboxes by result().
                connect(check, &QCheckBox::clicked, this, [this, setting] { m_changes.toggleClicked(setting); });
                m_toggles[t] = check;
                label = check;
            }
        }
        auto *button = new CColorButton(this);
        button->setObjectName(QStringLiteral("color%1").arg(def.id));
        button->setToolTip(text(def.label));
        if (!label) {
            auto *l = new QLabel(text(def.label), this);
            l->setBuddy(button);
            label = l;
        }
        grid->addWidget(label, row, col);
        grid->addWidget(button, row, col + 1);
        m_buttons[i] = button;
        connect(button, &QPushButton::clicked, this, [this, i] { clickButton(i); });
    }
    outer->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    auto *modeBox = new QGroupBox(QStringLiteral("色の指定"), this);
    auto *modeLayout = new QHBoxLayout(modeBox);
    m_byName = new QRadioButton(QStringLiteral("定義済(&D)"), modeBox);
    m_byDialog = new QRadioButton(QStringLiteral("標準(&S)"), modeBox);
    m_byName->setChecked(true);
    modeLayout->addWidget(m_byName);
    modeLayout->addWidget(m_byDialog);
    bottom->addWidget(modeBox);
    bottom->addStretch(1);
    auto *scopeLabel = new QLabel(QStringLiteral("(&A)："), this);
    m_scope = new QComboBox(this);
    for (const char16_t *t : colorScopeTexts)
        m_scope->addItem(text(t));
    m_scope->setCurrentIndex(0);
    scopeLabel->setBuddy(m_scope);
    bottom->addWidget(scopeLabel);
    bottom->addWidget(m_scope);
    outer->addLayout(bottom);
    // This has to come last, since it writes to every button in m_buttons.
    loadColors();
}

CColorButton *CColorPropertyPage1::buttonFor(int setting) const
{
    for (int i = 0; i < kColorButtonCount; ++i) {
        if (colorButtonTable[i].setting == setting)
            return m_buttons[i];
    }
    return nullptr;
}

QCheckBox *CColorPropertyPage1::toggleFor(int setting) const
{
    for (int i = 0; i < kColorToggleCount; ++i) {
        if (colorToggleTable[i].setting == setting)
            return m_toggles[i];
    }
    return nullptr;
}

int CColorPropertyPage1::pickMode() const
{
    return m_byDialog->isChecked() ? 1 : 0;
}

void CColorPropertyPage1::loadColors()
{
    for (int i = 0; i < kColorButtonCount; ++i)
        m_buttons[i]->setColor(uint32_t(m_sheet->type().ints[colorButtonTable[i].setting]));
}

// Writes all the buttons, not just the one that changed, and then triggers the preview. The casts
// here and in loadColors carry the same 32 bits between the signed setting and the unsigned
// colour.
void CColorPropertyPage1::storeColors()
{
    for (int i = 0; i < kColorButtonCount; ++i)
        m_sheet->type().ints[colorButtonTable[i].setting] = int32_t(m_buttons[i]->color());
    m_sheet->runReapply();
}

// Handles a click on button i: pick, record, then preview. An index out of range or a cancelled
// pick stops before anything is recorded or written.
void CColorPropertyPage1::clickButton(int i)
{
    if (i < 0 || i >= kColorButtonCount)
        return;
    if (!pickColor(m_buttons[i], pickMode()))
        return;
    m_changes.colorPicked(colorButtonTable[i].setting);
    storeColors();
}

// ---------------------------------------------------------------- pages 2 to 4

namespace {

// Ties a context bit to its checkbox label. The position in the table below is also the index into
// m_contexts, so the constructor, fields() and setFields() all depend on its order and on its
// eight entries.
struct SContextCheckDef {
    uint8_t bit;
    const char16_t *label;
};
constexpr SContextCheckDef kContextChecks[8] = {
    {CTX_NORMAL, u"通常(&N)"},
    {CTX_QUOTE, u"文字列内(&Q)"},
    {CTX_TAG, u"H&TML ﾀｸﾞ内"},
    {CTX_SCRIPT, u"<&script>...</script> 内"},
    {CTX_PHP, u"<&? ... ?> 内"},
    {CTX_ASP, u"<&% ... %> 内"},
    {CTX_LINECMT, u"行ｺﾒﾝﾄ内(&L)"},
    {CTX_BLOCKCMT, u"ﾌﾞﾛｯｸｺﾒﾝﾄ内(&C)"},
};

}  // namespace

// Builds the rule list on the left and the fields of one rule on the right. The three kinds of
// page share m_text and m_second but give them different meanings, and some widgets exist on one
// kind only: m_regexCheck for line comments; the two radio buttons and m_editor for highlighting.
// The others stay null, so code using them must check m_page first.
CColorRulePage::CColorRulePage(CColorPropertySheet *sheet, int page) : QWidget(sheet), m_sheet(sheet), m_page(page)
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("優先度:"), this));
    m_list = new QListWidget(this);
    m_list->setSortingEnabled(false);
    left->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    static const char *const names[ButtonCount] = {"&Edit↑", "&Add↓", "&Delete", "&Up", "Do&wn"};
    for (int n = 0; n < ButtonCount; ++n) {
        m_buttons[n] = new QPushButton(QString::fromUtf8(names[n]), this);
        buttons->addWidget(m_buttons[n]);
    }
    m_buttons[Delete]->setEnabled(false);
    m_buttons[Up]->setEnabled(false);
    m_buttons[Down]->setEnabled(false);
    left->addLayout(buttons);

    auto *fields = new QGridLayout;
    int row = 0;
    m_text = new QLineEdit(this);
    m_second = new QLineEdit(this);
    if (page == ColorPageLineComment) {
        auto *l1 = new QLabel(QStringLiteral("ｺﾒﾝﾄ文字列(&P)："), this);
        l1->setBuddy(m_text);
        auto *l2 = new QLabel(QStringLiteral("ｶﾗﾑ位置(&Z)："), this);
        l2->setBuddy(m_second);
        m_second->setValidator(new QIntValidator(0, 99999, m_second));
        m_second->setText(QStringLiteral("0"));
        fields->addWidget(l1, row, 0);
        fields->addWidget(m_text, row++, 1, 1, 2);
        fields->addWidget(l2, row, 0);
        fields->addWidget(m_second, row++, 1);
    } else if (page == ColorPageBlockComment) {
        auto *l1 = new QLabel(QStringLiteral("開始文字列(&P)："), this);
        l1->setBuddy(m_text);
        auto *l2 = new QLabel(QStringLiteral("終了文字列(&Z)："), this);
        l2->setBuddy(m_second);
        fields->addWidget(l1, row, 0);
        fields->addWidget(m_text, row++, 1, 1, 2);
        fields->addWidget(l2, row, 0);
        fields->addWidget(m_second, row++, 1, 1, 2);
    } else {
        m_keywordRadio = new QRadioButton(QStringLiteral("&KeyWordFile："), this);
        m_regexRadio = new QRadioButton(QStringLiteral("正規表現(&G)："), this);
        auto *group = new QButtonGroup(this);
        group->addButton(m_keywordRadio);
        group->addButton(m_regexRadio);
        m_keywordRadio->setChecked(true);
        auto *browse = new QPushButton(QStringLiteral("..."), this);
        browse->setFixedWidth(28);
        fields->addWidget(m_keywordRadio, row, 0);
        fields->addWidget(m_text, row, 1);
        fields->addWidget(browse, row++, 2);
        fields->addWidget(m_regexRadio, row, 0);
        fields->addWidget(m_second, row++, 1, 1, 2);
        connect(browse, &QPushButton::clicked, this, &CColorRulePage::browseKeywordFile);
        connect(m_keywordRadio, &QRadioButton::clicked, this, &CColorRulePage::fieldChanged);
        connect(m_regexRadio, &QRadioButton::clicked, this, &CColorRulePage::fieldChanged);
        // This must stay connected before fieldChanged, which is attached to the same signal
        // further down. Slots run in connection order, so the expression radio is already checked
        // when fieldChanged reads the fields; otherwise the first keystroke would store the
        // keyword file text instead.
        connect(m_second, &QLineEdit::textEdited, this, [this] {
            if (!m_loading)
                m_regexRadio->setChecked(true);
        });
    }
    auto *colorLabel = new QLabel(QStringLiteral("文字色："), this);
    m_color = new CColorButton(this);
    colorLabel->setBuddy(m_color);
    fields->addWidget(colorLabel, row, 0);
    fields->addWidget(m_color, row++, 1);
    auto *modeRow = new QHBoxLayout;
    m_byName = new QRadioButton(QStringLiteral("定義済"), this);
    m_byDialog = new QRadioButton(QStringLiteral("標準"), this);
    m_byName->setChecked(true);
    modeRow->addWidget(m_byName);
    modeRow->addWidget(m_byDialog);
    modeRow->addStretch(1);
    fields->addLayout(modeRow, row++, 1, 1, 2);

    auto *checks = new QGridLayout;
    const uint8_t usable = pageContextMask(page);
    for (int i = 0; i < 8; ++i) {
        auto *c = new QCheckBox(text(kContextChecks[i].label), this);
        // A context the page does not support stays visible but disabled. It can still be checked,
        // as the first one is below, so fields() masks the bits again.
        c->setEnabled((usable & kContextChecks[i].bit) != 0);
        checks->addWidget(c, i / 2, i % 2);
        m_contexts[i] = c;
        connect(c, &QCheckBox::clicked, this, &CColorRulePage::fieldChanged);
    }
    // Index 0 is CTX_NORMAL in kContextChecks, so a new rule applies to normal text by default.
    m_contexts[0]->setChecked(true);
    // The eight context checks fill rows 0 to 3, two to a row (check 5 is at row 2, column 1), so
    // the other options begin at row 4.
    int r = 4;
    m_ignoreCase = new QCheckBox(QStringLiteral("大文字小文字同一視(&I)"), this);
    m_bold = new QCheckBox(QStringLiteral("&bold"), this);
    m_bold->setEnabled(page == ColorPageHighlight);
    checks->addWidget(m_ignoreCase, r, 0);
    checks->addWidget(m_bold, r++, 1);
    if (page == ColorPageLineComment) {
        m_regexCheck = new QCheckBox(QStringLiteral("正規表現(&G)"), this);
        checks->addWidget(m_regexCheck, r++, 0);
        connect(m_regexCheck, &QCheckBox::clicked, this, &CColorRulePage::fieldChanged);
    }
    m_embedded = new QCheckBox(QStringLiteral("<? ?> <% %> 有効(&M)"), this);
    m_embedded->setChecked(sheet->embedded());
    checks->addWidget(m_embedded, r++, 0, 1, 2);
    if (page == ColorPageHighlight) {
        m_editor = new QPushButton(QStringLiteral("編集(&V)"), this);
        checks->addWidget(m_editor, r++, 0);
        connect(m_editor, &QPushButton::clicked, this, &CColorRulePage::doEditor);
    }
    connect(m_ignoreCase, &QCheckBox::clicked, this, &CColorRulePage::fieldChanged);
    connect(m_bold, &QCheckBox::clicked, this, &CColorRulePage::fieldChanged);
    // This option belongs to the sheet and not to a rule: the sheet passes it on to the other rule
    // pages, and no rule text is rewritten.
    connect(m_embedded, &QCheckBox::clicked, this, [this](bool on) { m_sheet->setEmbedded(on); });
    connect(m_text, &QLineEdit::textEdited, this, &CColorRulePage::fieldChanged);
    connect(m_second, &QLineEdit::textEdited, this, &CColorRulePage::fieldChanged);
    connect(m_color, &QPushButton::clicked, this, &CColorRulePage::pickRuleColor);

    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(checks);
    right->addStretch(1);
    outer->addLayout(left, 3);
    outer->addLayout(right, 2);

    connect(m_buttons[EditUp], &QPushButton::clicked, this, &CColorRulePage::doEdit);
    connect(m_buttons[Add], &QPushButton::clicked, this, &CColorRulePage::doAdd);
    connect(m_buttons[Delete], &QPushButton::clicked, this, &CColorRulePage::doDelete);
    connect(m_buttons[Up], &QPushButton::clicked, this, [this] { doMove(-1); });
    connect(m_buttons[Down], &QPushButton::clicked, this, [this] { doMove(1); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { doEdit(); });
    connect(m_list, &QListWidget::currentRowChanged, this, &CColorRulePage::selectionChanged);

    m_list->addItems(sheet->type().itemTexts(ruleKindOfPage(page)));
    // Starts without a current row, so the fields are a draft for a new rule and not bound to an
    // existing one.
    m_list->setCurrentRow(-1);
}

QCheckBox *CColorRulePage::contextCheck(uint8_t bit) const
{
    for (int i = 0; i < 8; ++i) {
        if (kContextChecks[i].bit == bit)
            return m_contexts[i];
    }
    return nullptr;
}

QStringList CColorRulePage::ruleTexts() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->item(i)->text());
    return out;
}

// Collects the widgets into one rule, the reverse of setFields. doAdd and fieldChanged turn the
// result into the list's text form.
SColorRuleFields CColorRulePage::fields() const
{
    SColorRuleFields f;
    f.color = m_color->color();
    for (int i = 0; i < 8; ++i) {
        if (m_contexts[i]->isChecked())
            f.contexts |= kContextChecks[i].bit;
    }
    // Drops contexts the page does not offer, such as a box that is checked but disabled.
    f.contexts &= pageContextMask(m_page);
    f.ignoreCase = m_ignoreCase->isChecked();
    f.bold = m_bold->isChecked();
    if (m_page == ColorPageLineComment) {
        f.text = m_text->text();
        // An empty column field converts to 0.
        f.column = m_second->text().toInt();
        f.regex = m_regexCheck->isChecked();
    } else if (m_page == ColorPageBlockComment) {
        f.text = m_text->text();
        f.endText = m_second->text();
    } else {
        // Only the field that belongs to the checked radio is stored; text in the other one is
        // ignored.
        f.regex = m_regexRadio->isChecked();
        f.text = f.regex ? m_second->text() : m_text->text();
    }
    return f;
}

// Loads a rule into the widgets. While m_loading is set, fieldChanged returns early, so a
// half-loaded set of fields cannot be written back over a rule.
void CColorRulePage::setFields(const SColorRuleFields &f)
{
    m_loading = true;
    m_color->setColor(f.color);
    for (int i = 0; i < 8; ++i)
        m_contexts[i]->setChecked((f.contexts & kContextChecks[i].bit) != 0);
    m_ignoreCase->setChecked(f.ignoreCase);
    m_bold->setChecked(f.bold);
    if (m_page == ColorPageLineComment) {
        m_text->setText(f.text);
        m_second->setText(QString::number(f.column));
        m_regexCheck->setChecked(f.regex);
    } else if (m_page == ColorPageBlockComment) {
        m_text->setText(f.text);
        m_second->setText(f.endText);
    } else {
        (f.regex ? m_regexRadio : m_keywordRadio)->setChecked(true);
        // The field not in use is emptied, so nothing from the previously loaded rule stays
        // behind.
        m_text->setText(f.regex ? QString() : f.text);
        m_second->setText(f.regex ? f.text : QString());
    }
    m_loading = false;
}

// Copies the whole list into the type and triggers the preview. Each change to the list ends here;
// the order of the rows is the order of the stored rules.
void CColorRulePage::applyList()
{
    m_sheet->type().setItemList(ruleKindOfPage(m_page), ruleTexts());
    m_sheet->runReapply();
}

// Appends the current fields as a new rule and selects it. Clearing m_editRow first means the new
// row is not being edited: later field changes leave it alone until doEdit binds it.
void CColorRulePage::doAdd()
{
    m_list->addItem(ruleTextFromFields(m_page, fields()));
    m_editRow = -1;
    m_list->setCurrentRow(m_list->count() - 1);
    applyList();
}

void CColorRulePage::doDelete()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // Editing ends before the row goes, because the rows after it move up and a kept index would
    // point at another rule.
    m_editRow = -1;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    applyList();
}

// Moves the selected rule by delta rows. With row 2 and delta -1 it goes to row 1; a move past
// either end does nothing.
void CColorRulePage::doMove(int delta)
{
    const int row = m_list->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= m_list->count())
        return;
    // Remembered in advance because taking the item out changes the current row, and
    // selectionChanged then clears m_editRow. It is set again once the row has its new place, so
    // editing goes on for the same rule.
    const bool editing = m_editRow == row;
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(other, item);
    m_list->setCurrentRow(other);
    if (editing)
        m_editRow = other;
    applyList();
}

// Loads the selected rule into the fields and binds them to its row. From then on each field
// change rewrites that row through fieldChanged, until another row is selected or the rule is
// deleted.
void CColorRulePage::doEdit()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    setFields(fieldsFromRuleText(m_page, m_list->item(row)->text()));
    m_editRow = row;
}

void CColorRulePage::selectionChanged()
{
    const bool any = m_list->currentRow() >= 0;
    for (int n : {int(EditUp), int(Delete), int(Up), int(Down)})
        m_buttons[n]->setEnabled(any);
    // Fields stay bound only while their row is the current one. Moving to another row ends the
    // editing but leaves the field contents, which can then be added as a new rule.
    if (m_list->currentRow() != m_editRow)
        m_editRow = -1;
}

// Writes the fields back to the row being edited and previews them. Without such a row the fields
// are only a draft, and nothing is stored until doAdd.
void CColorRulePage::fieldChanged()
{
    if (m_loading || m_editRow < 0 || m_editRow >= m_list->count())
        return;
    m_list->item(m_editRow)->setText(ruleTextFromFields(m_page, fields()));
    applyList();
}

// The colour button's value is part of fields(), so a successful pick is treated like any other
// field change.
void CColorRulePage::pickRuleColor()
{
    if (pickColor(m_color, m_byDialog->isChecked() ? 1 : 0))
        fieldChanged();
}

void CColorRulePage::browseKeywordFile()
{
    CSettingsStore &store = CSettingsStore::instance();
    // The folder name is appended without a separator, so programDir() has to end in one.
    const QString dir = store.programDir() + QStringLiteral("keyword");
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("KeyWordFile"), dir);
    if (path.isEmpty())
        return;
    QString name = path;
    // A file below the program directory is stored relative to it: with "/app/" as that directory,
    // "/app/keyword/c.txt" becomes "keyword/c.txt". Other paths stay absolute.
    if (name.startsWith(store.programDir()))
        name = name.mid(store.programDir().size());
    // setText and setChecked do not emit the textEdited and clicked signals this page listens to,
    // so the radio and the rule are updated by hand.
    m_text->setText(name);
    m_keywordRadio->setChecked(true);
    fieldChanged();
}

// Starts this same application as a second process, with arguments made from the keyword file
// name. An empty name or a refusal by effectAllowed ends it before anything is synced or started.
void CColorRulePage::doEditor()
{
    if (!m_text || m_text->text().isEmpty())
        return;
    const QStringList args = keywordEditArguments(m_text->text());
    const QString program = QCoreApplication::applicationFilePath();
    if (!effectAllowed(EEffect::Program, program))
        return;
    // The new instance reads the histories written later than their commands.
    CProfileStore::instance().sync();
    if (startHook())
        startHook()(program, args);
    else
        QProcess::startDetached(program, args);
}

// Called by the sheet to bring this page in line. setChecked does not emit clicked, so the call
// does not lead back into the sheet.
void CColorRulePage::setEmbedded(bool on)
{
    m_embedded->setChecked(on);
}

// ---------------------------------------------------------------- the sheet

int &CColorPropertySheet::lastPage()
{
    static int page = 0;
    return page;
}

// The order matters: the colours are saved before a page can preview anything, and m_embedded is
// set before setActivePage may build a rule page that reads it. Rule tabs start as empty
// placeholders. The type is held by reference and must outlive the sheet.
CColorPropertySheet::CColorPropertySheet(CTypeSettings &ts, QWidget *parent) : QDialog(parent), m_ts(*typeRulesOf(&ts))
{
    m_ts.copyColorsTo(m_saved);
    m_embedded = m_ts.bools[TB::embededTag] != 0;
    setWindowTitle(QStringLiteral("カラー設定 (タイプ名：%1)").arg(m_ts.name));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_page1 = new CColorPropertyPage1(this);
    m_tabs->addTab(m_page1, QStringLiteral("カラー"));
    static const char16_t *const titles[3] = {u"行コメント", u"ブロックコメント", u"構文強調"};
    for (const char16_t *t : titles)
        m_tabs->addTab(new QWidget(m_tabs), text(t));
    layout->addWidget(m_tabs);
    auto *buttons = okCancelButtons(this);
    buttons->addButton(QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (showHelp)
            showHelp(colorPageHelpTopic(activePage()));
    });
    layout->addWidget(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) { ensurePage(i); });
    setActivePage(lastPage());
}

// Replaces the placeholder of a rule tab with the real page the first time it is shown. Tabs 1 to
// 3 use slots 0 to 2 of m_rulePages; the colour tab and pages already built return at once.
void CColorPropertySheet::ensurePage(int index)
{
    if (index < ColorPageLineComment || index > ColorPageHighlight || m_rulePages[index - 1])
        return;
    CColorRulePage *page = nullptr;
    if (index == ColorPageLineComment)
        page = new CColorPropertyPage2(this);
    else if (index == ColorPageBlockComment)
        page = new CColorPropertyPage3(this);
    else
        page = new CColorPropertyPage4(this);
    m_rulePages[index - 1] = page;
    QWidget *placeholder = m_tabs->widget(index);
    const QString title = m_tabs->tabText(index);
    // Removing and inserting tabs changes the current index. With signals blocked, currentChanged
    // does not call this function again in the middle of the swap.
    const QSignalBlocker block(m_tabs);
    m_tabs->removeTab(index);
    m_tabs->insertTab(index, page, title);
    m_tabs->setCurrentIndex(index);
    // removeTab only takes the widget out of the tabs without deleting it, so the placeholder is
    // freed here.
    delete placeholder;
}

void CColorPropertySheet::setActivePage(int page)
{
    // An index outside the sheet, for example a bad value left in lastPage(), falls back to the
    // first page.
    if (page < 0 || page >= ColorPageCount)
        page = 0;
    ensurePage(page);
    m_tabs->setCurrentIndex(page);
}

int CColorPropertySheet::activePage() const
{
    return m_tabs->currentIndex();
}

// Updates the sheet's value and the pages built so far. A page built later reads the value in its
// constructor. The type is not written, so the choice reaches the caller only through result().
void CColorPropertySheet::setEmbedded(bool on)
{
    m_embedded = on;
    for (CColorRulePage *p : m_rulePages) {
        if (p)
            p->setEmbedded(on);
    }
}

void CColorPropertySheet::runReapply()
{
    if (reapply)
        reapply();
}

void CColorPropertySheet::keyPressEvent(QKeyEvent *e)
{
    // Only plain F1 is taken, and it is consumed even without a help callback; other keys,
    // including Enter and Escape, go to QDialog.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        if (showHelp)
            showHelp(colorPageHelpTopic(activePage()));
        return;
    }
    QDialog::keyPressEvent(e);
}

// Accepting and cancelling both end here. The saved colours go back first and the documents are
// refreshed afterwards, so they drop the preview. m_closed lets this run once: a second call would
// overwrite what the caller has stored since.
void CColorPropertySheet::done(int r)
{
    if (!m_closed) {
        m_closed = true;
        // Whatever the live preview wrote goes; an accepted result is written
        // again by the caller.
        m_ts.takeColorsFrom(m_saved);
        for (int i = 0; i < 3; ++i) {
            // Pages that were never opened leave their entry empty, so the caller can tell an
            // untouched list from one that was emptied.
            if (m_rulePages[i])
                m_collected[i] = m_rulePages[i]->ruleTexts();
        }
        lastPage() = activePage();
        runReapply();
    }
    QDialog::done(r);
}

// Gathers the result from the widgets and not from the type, which done() has already reset. Rule
// texts come from the copy made on closing, or from the page itself while the sheet is still open.
SColorSheetResult CColorPropertySheet::result() const
{
    SColorSheetResult r;
    for (int i = 0; i < kColorButtonCount; ++i)
        r.colors[size_t(i)] = m_page1->button(i)->color();
    for (int i = 0; i < kColorToggleCount; ++i)
        r.toggles[size_t(i)] = m_page1->toggle(i)->isChecked();
    r.embededTag = m_embedded;
    for (int i = 0; i < 3; ++i) {
        if (m_collected[i])
            r.ruleTexts[i] = m_collected[i];
        else if (m_rulePages[i])
            r.ruleTexts[i] = m_rulePages[i]->ruleTexts();
    }
    r.scope = m_page1->scopeBox()->currentIndex();
    r.changes = m_page1->changes();
    return r;
}

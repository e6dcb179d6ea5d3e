/*
 * Filters a grid's dataset from a small strip: a menu button listing the grid's columns, an
 * operator box and one value editor. followColumns compares the menu with filterColumns each time
 * the menu opens and rebuilds it on a difference; chooseColumn then shows the editor suited to the
 * field type. Every edit ends in applyFilter, which reads choice(), turns it into text through
 * gridFilterCondition and gridFilterText and sets it on filterDataSet. The editors and the
 * operator box are made on first need and kept, and m_clearing stops their change signals from
 * filtering while clearEditor resets them.
 */
#include "BaseGridFilter.h"

#include "ClientDataSet.h"
#include "VeskApplication.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace vesk {

namespace {

// Fixed pixel widths of the parts; placeParts lines them up with a 1-pixel gap, so button,
// operator box and editor take 70+41+121=232 pixels.
constexpr int kButtonWidth = 70;
constexpr int kOpWidth = 40;
constexpr int kTickWidth = 90;
constexpr int kEditorWidth = 120;
// Typed text is applied this long after the last key; each key restarts the timer.
constexpr int kTypingPauseMs = 300;

// A number as the filter parser reads it: always a point, never an exponent.
QString plainNumber(double value)
{
    // Six decimals are written, then trailing zeros and a bare point are cut: 2.5 gives "2.500000"
    // and then "2.5", 3.0 gives "3", and -0.0000001 rounds to "-0" and is returned as "0".
    QString text = QString::number(value, 'f', 6);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString quoted(const QString &text)
{
    QString escaped = text;
    // Single quotes are doubled inside the quotes, so it's becomes 'it''s'.
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

// A LIKE pattern "contains text": the text's own %, _ and \ are escaped with \.
QString containsPattern(const QString &text)
{
    // For example 50%_a gives '%50\%\_a%' ESCAPE '\', so the percent and underscore match only
    // themselves.
    QString escaped;
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return quoted(u'%' + escaped + u'%') + QStringLiteral(" ESCAPE '\\'");
}

QString dateText(const QDate &date)
{
    return quoted(date.toString(QStringLiteral("dd.MM.yyyy")));
}

} // namespace

QString gridFilterCondition(const GridFilterChoice &c)
{
    const QString &f = c.fieldName;
    // No column chosen means no condition.
    if (f.isEmpty())
        return {};
    switch (c.type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo: {
        if (c.text.trimmed().isEmpty())
            return {};
        // The text is upper-cased once and matched four ways: the column as stored and
        // UPPER(column), each by contains and by equality.
        const QString t = c.text.toUpper();
        return f + QStringLiteral(" LIKE ") + containsPattern(t) + QStringLiteral(" OR ") + f
            + u'=' + quoted(t) + QStringLiteral(" OR UPPER(") + f + QStringLiteral(") LIKE ")
            + containsPattern(t) + QStringLiteral(" OR UPPER(") + f + QStringLiteral(")=")
            + quoted(t);
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        // An empty or unparsable edit leaves number unset, so the column is not restricted.
        if (!c.number)
            return {};
        return f + c.op + plainNumber(*c.number);
    case FieldType::Float:
    case FieldType::Decimal:
        if (!c.number)
            return {};
        // Equality on a fractional column is widened by 0.005 each side: 2.5 gives f>=2.495 AND
        // f<=2.505.
        if (c.op != u"=")
            return f + c.op + plainNumber(*c.number);
        return f + QStringLiteral(">=") + plainNumber(*c.number - 0.005) + QStringLiteral(" AND ")
            + f + QStringLiteral("<=") + plainNumber(*c.number + 0.005);
    case FieldType::DateTime: {
        if (!c.date.isValid())
            return {};
        // Whole days: a value at the next day's midnight belongs to the next day.
        const QString day = dateText(c.date);
        const QString next = dateText(c.date.addDays(1));
        // For a day D, = keeps [D, D+1); <= keeps everything before D+1, so that day's own times
        // count; <> keeps both sides outside the day; >= falls through to f>=D, which already
        // covers the whole day.
        if (c.op == u"=")
            return f + QStringLiteral(">=") + day + QStringLiteral(" AND ") + f + u'<' + next;
        if (c.op == u"<=")
            return f + u'<' + next;
        if (c.op == u"<>")
            return f + u'<' + day + QStringLiteral(" OR ") + f + QStringLiteral(">=") + next;
        return f + c.op + day;
    }
    case FieldType::Boolean:
        // Unticked also takes NULL, so rows never set count as unticked, while Ticked takes any
        // non-zero value.
        switch (c.tick) {
        case GridFilterChoice::Tick::Ticked:
            return f + QStringLiteral("<>0");
        case GridFilterChoice::Tick::Unticked:
            return f + QStringLiteral("=0 OR ") + f + QStringLiteral(" IS NULL");
        case GridFilterChoice::Tick::All:
            return {};
        }
        return {};
    // Byte fields get no editor and never restrict.
    case FieldType::Bytes:
        return {};
    }
    return {};
}

QString gridFilterText(const GridFilterChoice &choice, const QString &defFilter)
{
    // "1=1" is a valid filter on its own and lets each part be joined with " and ": condition A
    // and extra filter B give 1=1 and (A) and (B), the brackets keeping an OR inside a part from
    // spreading.
    QString text = QStringLiteral("1=1");
    const QString condition = gridFilterCondition(choice);
    if (!condition.isEmpty())
        text += QStringLiteral(" and (") + condition + u')';
    if (!defFilter.trimmed().isEmpty())
        text += QStringLiteral(" and (") + defFilter + u')';
    return text;
}

TBaseGridFilter::TBaseGridFilter(QWidget *parent) : QWidget(parent)
{
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnFilter"));
    m_button->setText(QStringLiteral("Фильтр"));
    // A click opens the column menu straight away instead of firing the button.
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setFixedWidth(kButtonWidth);
    m_menu = new QMenu(this);
    m_button->setMenu(m_menu);
    // The menu is matched to the grid each time it opens, so the entries reflect the grid's
    // columns at that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &TBaseGridFilter::followColumns);
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(kTypingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, [this] { runGuarded([this] { applyFilter(); }); });
    // The menu starts with only "Показывать все", and showing no editor sizes the control to the
    // bare button.
    resetMenu();
    showEditor(EditorKind::None);
}

TBaseGridFilter::~TBaseGridFilter() = default;

QString TBaseGridFilter::caption() const
{
    return m_button->text();
}

void TBaseGridFilter::setCaption(const QString &caption)
{
    m_button->setText(caption);
}

void TBaseGridFilter::setDefFilter(const QString &filter)
{
    m_defFilter = filter;
    // A new extra filter takes effect at once, combined with the current choice.
    applyFilter();
}

void TBaseGridFilter::resetMenu()
{
    // clear() removes the actions, but submenus made by addMenu stay children of m_menu, so they
    // are deleted here before the menu is filled again.
    m_menu->clear();
    for (QMenu *sub : m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        delete sub;
    m_columns.clear();
    m_showAll = m_menu->addAction(QStringLiteral("Показывать все"));
    m_showAll->setCheckable(true);
    m_showAll->setChecked(true);
    // Data -1 keeps this entry apart from the column entries, which carry their index into
    // m_columns from 0.
    m_showAll->setData(-1);
    connect(m_showAll, &QAction::triggered, this, [this] { chooseColumn(-1); });
}

void TBaseGridFilter::followColumns()
{
    const QList<Column> columns = filterColumns();
    // Columns are compared in order by grid column, field and caption; a change of type alone does
    // not rebuild.
    bool same = columns.size() == m_columns.size();
    for (int i = 0; same && i < columns.size(); ++i) {
        same = columns[i].column == m_columns[i].column
            && columns[i].fieldName == m_columns[i].fieldName
            && columns[i].caption == m_columns[i].caption;
    }
    if (!same)
        rebuild();
}

void TBaseGridFilter::rebuild()
{
    // The old column's title is unmarked before the menu forgets it.
    if (m_column >= 0)
        markColumn(m_column, false);
    resetMenu();
    for (const Column &column : filterColumns()) {
        QMenu *menu = m_menu;
        // A caption "A|B|C" becomes submenu A, submenu B inside it and entry C; a submenu of the
        // same title at that level is reused instead of repeated.
        const QStringList levels = column.caption.trimmed().split(u'|');
        for (int level = 0; level + 1 < levels.size(); ++level) {
            const QString title = levels.at(level).trimmed();
            QMenu *sub = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->menu() && action->text() == title)
                    sub = action->menu();
            }
            if (!sub)
                sub = menu->addMenu(title);
            menu = sub;
        }
        QAction *entry = menu->addAction(levels.last().trimmed());
        entry->setCheckable(true);
        // The entry knows its own column, whatever columns without a field stand between.
        entry->setData(int(m_columns.size()));
        const int column_ = column.column;
        connect(entry, &QAction::triggered, this, [this, column_] { chooseColumn(column_); });
        m_columns << column;
    }
    // A rebuild drops the choice: no column, empty editors, none shown.
    m_column = -1;
    m_fieldName.clear();
    clearEditor();
    showEditor(EditorKind::None);
}

QWidget *TBaseGridFilter::editorOf(EditorKind kind) const
{
    switch (kind) {
    case EditorKind::Text: return m_text;
    case EditorKind::Date: return m_date;
    case EditorKind::Number: return m_number;
    case EditorKind::Tick: return m_tick;
    case EditorKind::None: break;
    }
    return nullptr;
}

QWidget *TBaseGridFilter::editor() const
{
    return editorOf(m_shown);
}

TBaseGridFilter::EditorKind TBaseGridFilter::editorFor(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        return EditorKind::Text;
    case FieldType::DateTime:
        return EditorKind::Date;
    case FieldType::Boolean:
        return EditorKind::Tick;
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Decimal:
        return EditorKind::Number;
    case FieldType::Bytes:
        break;
    }
    return EditorKind::None;
}

void TBaseGridFilter::clearEditor()
{
    // m_clearing mutes the editors' change handlers, so resetting every editor does not filter
    // once per editor.
    m_clearing = true;
    if (m_text)
        m_text->clear();
    if (m_number)
        m_number->clear();
    if (m_date)
        m_date->setDate(m_date->minimumDate());
    if (m_opBox)
        m_opBox->setCurrentIndex(0);
    if (m_tick)
        m_tick->setCurrentIndex(0);
    m_clearing = false;
}

void TBaseGridFilter::chooseColumn(int column)
{
    // findChildren also reaches entries inside submenus, so all entries are unticked before the
    // chosen one is ticked.
    for (QAction *action : m_menu->findChildren<QAction *>())
        action->setChecked(false);
    m_showAll->setChecked(column < 0);
    if (m_column >= 0)
        markColumn(m_column, false);
    clearEditor();
    m_column = -1;
    m_fieldName.clear();
    EditorKind kind = EditorKind::None;
    // An unknown column such as -1 matches no entry, so no editor is shown and only the extra
    // filter applies.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].column != column)
            continue;
        for (QAction *action : m_menu->findChildren<QAction *>()) {
            // Entries are matched by their index into m_columns, not by grid column; submenu items
            // and "Показывать все" are skipped.
            if (!action->menu() && action != m_showAll && action->data().toInt() == i)
                action->setChecked(true);
        }
        m_column = column;
        m_fieldName = m_columns[i].fieldName;
        m_type = m_columns[i].type;
        kind = editorFor(m_type);
    }
    // The editor is shown before filtering because choice() reads the value of the shown editor
    // kind.
    showEditor(kind);
    applyFilter();
    if (QWidget *shown = editor())
        shown->setFocus();
}

void TBaseGridFilter::showEditor(EditorKind kind)
{
    // Only dates and numbers use an operator; text is always matched by contains and ticks by
    // their state.
    const bool withOp = kind == EditorKind::Date || kind == EditorKind::Number;
    if (withOp && !m_opBox) {
        m_opBox = new QComboBox(this);
        m_opBox->setObjectName(QStringLiteral("cbOperator"));
        m_opBox->addItems({QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="),
                           QStringLiteral("<>")});
        m_opBox->setFixedWidth(kOpWidth);
        // Made once and then shared by the date and number editors.
        connect(m_opBox, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_clearing)
                runGuarded([this] { applyFilter(); });
        });
    }
    const auto changed = [this] {
        if (!m_clearing)
            runGuarded([this] { applyFilter(); });
    };
    switch (kind) {
    case EditorKind::Text:
        if (!m_text) {
            m_text = new QLineEdit(this);
            m_text->setObjectName(QStringLiteral("edFilterText"));
            m_text->setFixedWidth(kEditorWidth);
            // Big lists: filter once the user pauses, not on every key.
            connect(m_text, &QLineEdit::textEdited, m_typingPause, qOverload<>(&QTimer::start));
            // Enter applies the text at once instead of waiting for the pause.
            connect(m_text, &QLineEdit::returnPressed, this, changed);
        }
        break;
    case EditorKind::Date:
        if (!m_date) {
            m_date = new QDateEdit(this);
            m_date->setObjectName(QStringLiteral("edFilterDate"));
            m_date->setCalendarPopup(true);
            m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            // The first day stands for "no date" and shows empty.
            m_date->setMinimumDate(QDate(1899, 12, 30));
            m_date->setSpecialValueText(QStringLiteral(" "));
            m_date->setDate(m_date->minimumDate());
            m_date->setFixedWidth(kEditorWidth);
            connect(m_date, &QDateEdit::dateChanged, this, changed);
        }
        break;
    case EditorKind::Number:
        if (!m_number) {
            m_number = new QLineEdit(this);
            m_number->setObjectName(QStringLiteral("edFilterNumber"));
            m_number->setFixedWidth(kEditorWidth);
            m_number->setAlignment(Qt::AlignRight);
            connect(m_number, &QLineEdit::textEdited, m_typingPause, qOverload<>(&QTimer::start));
            connect(m_number, &QLineEdit::returnPressed, this, changed);
        }
        break;
    case EditorKind::Tick:
        if (!m_tick) {
            m_tick = new QComboBox(this);
            m_tick->setObjectName(QStringLiteral("cbFilterTick"));
            // The item order matches GridFilterChoice::Tick, since choice() casts the index
            // straight to it.
            m_tick->addItems({QStringLiteral("Все"), QStringLiteral("Не отмеченные"),
                              QStringLiteral("Отмеченные")});
            m_tick->setFixedWidth(kTickWidth);
            connect(m_tick, &QComboBox::currentIndexChanged, this, changed);
        }
        break;
    case EditorKind::None:
        break;
    }
    for (EditorKind other : {EditorKind::Text, EditorKind::Date, EditorKind::Number,
                             EditorKind::Tick}) {
        if (QWidget *w = editorOf(other))
            w->setVisible(other == kind);
    }
    if (m_opBox)
        m_opBox->setVisible(withOp);
    m_shown = kind;
    placeParts();
}

void TBaseGridFilter::placeParts()
{
    int x = 0;
    const int h = m_button->sizeHint().height();
    m_button->setGeometry(x, 0, kButtonWidth, h);
    x += kButtonWidth;
    // Visibility relative to this control, which holds even before the window itself is shown.
    if (m_opBox && m_opBox->isVisibleTo(this)) {
        m_opBox->setGeometry(x + 1, 0, kOpWidth, h);
        x += kOpWidth + 1;
    }
    if (QWidget *shown = editor()) {
        // Editors keep their own fixed width; only the height follows the button.
        shown->setGeometry(x + 1, 0, shown->width(), h);
        x += shown->width() + 1;
    }
    // The control is exactly as wide as its visible parts.
    setFixedSize(x, h);
}

GridFilterChoice TBaseGridFilter::choice() const
{
    GridFilterChoice c;
    if (m_column < 0)
        return c;
    c.fieldName = m_fieldName;
    c.type = m_type;
    // For text and ticks the box is hidden and op stays "=".
    if (m_opBox && m_opBox->isVisibleTo(this))
        c.op = m_opBox->currentText();
    switch (m_shown) {
    case EditorKind::Text:
        c.text = m_text->text();
        break;
    case EditorKind::Number: {
        // Spaces are removed and a comma taken as the point, so "1 234,5" parses as 1234.5 in the
        // C locale whatever the system locale is.
        QString t = m_number->text().trimmed();
        t.remove(u' ');
        t.replace(u',', u'.');
        bool ok = false;
        const double v = QLocale::c().toDouble(t, &ok);
        if (ok)
            c.number = v;
        break;
    }
    case EditorKind::Date:
        // The blank minimum date leaves date invalid, so no condition is written.
        if (m_date->date() != m_date->minimumDate())
            c.date = m_date->date();
        break;
    case EditorKind::Tick:
        c.tick = GridFilterChoice::Tick(m_tick->currentIndex());
        break;
    case EditorKind::None:
        break;
    }
    return c;
}

void TBaseGridFilter::applyFilter()
{
    // A pending typing pause is stopped so the same filter is not applied a second time.
    m_typingPause->stop();
    const GridFilterChoice c = choice();
    m_restricting = !gridFilterCondition(c).isEmpty();
    m_filterText = gridFilterText(c, m_defFilter);
    QPalette palette = m_button->palette();
    // The button text turns red while a condition narrows the rows and otherwise takes the
    // control's own text colour.
    palette.setColor(QPalette::ButtonText, m_restricting ? QColor(Qt::red)
                                                         : this->palette().color(QPalette::ButtonText));
    m_button->setPalette(palette);
    if (m_column >= 0 && editor())
        markColumn(m_column, true);
    ClientDataSet *data = filterDataSet();
    if (!data)
        return;
    // Controls are disabled while the filter is set and enabled again even when setting it throws,
    // after which the exception goes on to the caller.
    data->disableControls();
    try {
        data->setFiltered(false);
        data->setFilterCaseInsensitive(true);
        data->setFilter(m_filterText);
        data->setFiltered(true);
    } catch (...) {
        data->enableControls();
        throw;
    }
    data->enableControls();
}

} // namespace vesk

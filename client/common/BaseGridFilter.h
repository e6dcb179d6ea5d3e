#pragma once

#include "Field.h"

#include <QDate>
#include <QWidget>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

namespace vesk {

class ClientDataSet;

// What the user chose in a grid filter, enough to write the filter text.
struct GridFilterChoice
{
    enum class Tick { All, Unticked, Ticked };

    QString fieldName; // empty: no column chosen
    FieldType type = FieldType::String;
    QString text;                 // text columns, as typed
    std::optional<double> number; // number columns; empty edit: no value
    QDate date;                   // date columns; invalid: no date
    QString op = QStringLiteral("="); // "=", ">=", "<=", "<>"
    Tick tick = Tick::All;        // boolean columns
};

// The condition a choice puts on its column; empty when it restricts nothing. Typed text is
// matched literally (quotes, % and _ included), numbers are written in the plain form the
// filter parser reads and dates are compared by whole days.
QString gridFilterCondition(const GridFilterChoice &choice);
// The whole filter text: "1=1", the condition and the extra filter, each in brackets.
QString gridFilterText(const GridFilterChoice &choice, const QString &defFilter);

// A filter control for a tool area: a drop-down button listing the columns of a grid, an editor
// that suits the chosen column's type and an operator box; every change filters the grid's
// dataset at once (typed text after a short pause). The grid itself is reached through the
// hooks a binding class implements.
class TBaseGridFilter : public QWidget
{
    Q_OBJECT
public:
    explicit TBaseGridFilter(QWidget *parent = nullptr);
    ~TBaseGridFilter() override;

    QString caption() const;
    void setCaption(const QString &caption);
    const QString &defFilter() const { return m_defFilter; }
    // Applies the filter at once.
    void setDefFilter(const QString &filter);
    bool disableFieldType() const { return m_disableFieldType; }
    void setDisableFieldType(bool on) { m_disableFieldType = on; }

    // The choice as it stands and the filter text last applied.
    GridFilterChoice choice() const;
    const QString &filterText() const { return m_filterText; }
    // The chosen column of the grid; -1 when none.
    int chosenColumn() const { return m_column; }
    // True while the chosen column's editor restricts the rows.
    bool restricting() const { return m_restricting; }

    QToolButton *button() const { return m_button; }
    QMenu *columnMenu() const { return m_menu; }
    // The shown value editor (nullptr when none) and the operator box.
    QWidget *editor() const;
    QComboBox *operatorBox() const { return m_opBox; }

    // Chooses a grid column as if its menu entry had been clicked; -1: "Показывать все".
    void chooseColumn(int column);
    // Writes and applies the filter text now (typing applies it after a pause).
    void applyFilter();

protected:
    struct Column
    {
        int column = -1; // the grid's column
        QString caption; // the whole title, levels separated by '|'
        QString fieldName;
        FieldType type = FieldType::String;
    };
    // The grid's visible columns that show a field, in display order.
    virtual QList<Column> filterColumns() const = 0;
    virtual ClientDataSet *filterDataSet() const = 0;
    // Draws a column's title in the filter colour, or gives it its own colour back.
    virtual void markColumn(int column, bool marked) = 0;
    // Rebuilds the menu from the grid and clears the editor.
    void rebuild();
    // Rebuilds only when the grid's columns differ from the menu's (the dataset's fields
    // arrive when it first opens); a choice on unchanged columns stays.
    void followColumns();

private:
    enum class EditorKind { None, Text, Date, Number, Tick };

    void resetMenu();
    void clearEditor();
    void showEditor(EditorKind kind);
    void placeParts();
    QWidget *editorOf(EditorKind kind) const;
    static EditorKind editorFor(FieldType type);

    QToolButton *m_button = nullptr; // child
    QMenu *m_menu = nullptr;         // child
    QAction *m_showAll = nullptr;    // in m_menu
    QComboBox *m_opBox = nullptr;    // child, made on first use
    QLineEdit *m_text = nullptr;     // editors: children made on first use and kept
    QDateEdit *m_date = nullptr;
    QLineEdit *m_number = nullptr;
    QComboBox *m_tick = nullptr;
    QTimer *m_typingPause = nullptr; // child
    EditorKind m_shown = EditorKind::None;
    QList<Column> m_columns;         // one per menu entry after "Показывать все"
    int m_column = -1;
    QString m_fieldName;
    FieldType m_type = FieldType::String;
    QString m_defFilter;
    QString m_filterText;
    bool m_restricting = false;
    bool m_disableFieldType = false;
    bool m_clearing = false;
};

} // namespace vesk

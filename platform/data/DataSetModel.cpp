/*
 * Presents a ClientDataSet as a Qt table model. Each row is a visible row of the dataset, and each
 * column is a DataSetColumn matched to a field by name. Columns follow the dataset's fields until
 * setColumns() supplies a fixed list, and that list then survives every reset. The dataset's
 * signals, sent before and after each change, drive the model's begin/end calls. Footer sums are
 * computed lazily per column and cached until a row change, a reset or a footer change marks them
 * dirty.
 */
#include "DataSetModel.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "FormatTools.h"
#include "VeskError.h"

namespace vesk {

namespace {

bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::AutoInc || type == FieldType::Float
        || type == FieldType::Decimal;
}

} // namespace

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    rebuildColumns();
    // The count is kept apart from recordCount() and changes only in the insert, remove and reset
    // handlers, so the count Qt sees moves in step with the begin/end calls.
    m_rowCount = m_dataSet ? m_dataSet->recordCount() : 0;
    if (!m_dataSet)
        return;
    connect(m_dataSet, &ClientDataSet::aboutToReset, this, [this] { beginResetModel(); });
    // Clearing the columns and the field mapping makes fieldIndexOf answer -1 and the column range
    // checks fail, so cell data, flags and headers no longer reach the destroyed dataset.
    connect(m_dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rowCount = 0;
        m_effective.clear();
        m_columns.clear();
        m_fieldIndex.clear();
        footersDirty();
        endResetModel();
    });
    connect(m_dataSet, &ClientDataSet::reset, this, [this] {
        // Columns are rebuilt before the count is read because a reset covers open and close,
        // which can change the dataset's fields and so each column's field index.
        rebuildColumns();
        m_rowCount = m_dataSet->recordCount();
        endResetModel();
        footersDirty();
    });
    connect(m_dataSet, &ClientDataSet::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(m_dataSet, &ClientDataSet::rowInserted, this, [this] {
        ++m_rowCount;
        endInsertRows();
        footersDirty();
    });
    connect(m_dataSet, &ClientDataSet::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(m_dataSet, &ClientDataSet::rowRemoved, this, [this] {
        --m_rowCount;
        endRemoveRows();
        footersDirty();
    });
    connect(m_dataSet, &ClientDataSet::rowChanged, this, [this](int row) {
        // A row outside the cached count, or a model with no columns, has no valid index range.
        // Otherwise the whole row is reported as changed.
        if (row < 0 || row >= m_rowCount || m_effective.isEmpty())
            return;
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_effective.size()) - 1));
        footersDirty();
    });
}

void DataSetModel::setColumns(const QList<DataSetColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // From here on the columns no longer follow the dataset's fields. rebuildColumns copies this
    // list on every reset.
    m_configured = true;
    rebuildColumns();
    endResetModel();
    footersDirty();
}

void DataSetModel::rebuildColumns()
{
    if (m_configured) {
        m_effective = m_columns;
    } else {
        m_effective.clear();
        if (m_dataSet) {
            for (const auto &f : m_dataSet->fields()) {
                DataSetColumn c;
                c.fieldName = f->fieldName();
                m_effective << c;
            }
        }
    }
    mapFields();
}

void DataSetModel::mapFields()
{
    // A column naming no field keeps -1. The lookup goes through findField, so case is ignored.
    m_fieldIndex.assign(size_t(m_effective.size()), -1);
    if (!m_dataSet)
        return;
    for (int i = 0; i < m_effective.size(); ++i) {
        if (const Field *f = m_dataSet->findField(m_effective[i].fieldName))
            m_fieldIndex[size_t(i)] = f->index();
    }
}

void DataSetModel::footersDirty()
{
    m_footersValid = false;
    Q_EMIT footersChanged();
}

const DataSetColumn &DataSetModel::column(int column) const
{
    return m_effective.at(column);
}

void DataSetModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_effective.size())
        return;
    m_effective[column].visible = visible;
    // Writing m_columns too keeps the change through the next reset. Without configured columns
    // they are rebuilt from the fields, and the change is lost.
    if (m_configured)
        m_columns[column].visible = visible;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_effective.size())
        return;
    m_effective[column].title = title;
    if (m_configured)
        m_columns[column].title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setColumnFooter(int column, DataSetColumn::Footer footer, const QString &text)
{
    if (column < 0 || column >= m_effective.size())
        return;
    // The break stops before m_columns when columns are not configured, the same rule the other
    // setters follow.
    for (QList<DataSetColumn> *list : {&m_effective, &m_columns}) {
        if (list == &m_columns && !m_configured)
            break;
        (*list)[column].footer = footer;
        (*list)[column].footerText = text;
    }
    footersDirty();
}

void DataSetModel::setColumnFooterBold(int column, bool bold)
{
    // Returns early when nothing changes. Bold only affects drawing, so footersChanged is sent
    // without dropping the cached sums.
    if (column < 0 || column >= m_effective.size() || m_effective[column].footerBold == bold)
        return;
    m_effective[column].footerBold = bold;
    if (m_configured)
        m_columns[column].footerBold = bold;
    Q_EMIT footersChanged();
}

int DataSetModel::columnOfField(const QString &fieldName) const
{
    for (int i = 0; i < m_effective.size(); ++i) {
        if (m_effective[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DataSetModel::fieldIndexOf(int column) const
{
    if (!m_dataSet || column < 0 || size_t(column) >= m_fieldIndex.size())
        return -1;
    return m_fieldIndex[size_t(column)];
}

QString DataSetModel::formatValue(int column, const QVariant &value) const
{
    // The column must map to a field: with fieldIndexOf at -1, field() would index out of range.
    // The column's own display format wins over the field's.
    const Field *f = m_dataSet->field(fieldIndexOf(column));
    const QString &format = m_effective[column].displayFormat.isEmpty()
        ? f->displayFormat()
        : m_effective[column].displayFormat;
    return formatFieldValue(f->dataType(), value, format);
}

QVariant DataSetModel::footerValue(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_effective.size() || !m_dataSet->isActive())
        return QVariant();
    const DataSetColumn &c = m_effective[column];
    switch (c.footer) {
    case DataSetColumn::Footer::Sum:
        // After footersDirty the cache is refilled with empty entries on first use, and a Null
        // entry means that sum is not computed yet.
        if (!m_footersValid) {
            m_footers.assign(size_t(m_effective.size()), QVariant());
            m_footersValid = true;
        }
        if (m_footers[size_t(column)].isNull()) {
            try {
                m_footers[size_t(column)] = m_dataSet->sum(c.fieldName);
            } catch (const VeskError &) {
                return QVariant();
            }
        }
        return m_footers[size_t(column)];
    case DataSetColumn::Footer::Text:
        return c.footerText;
    case DataSetColumn::Footer::None:
        break;
    }
    return QVariant();
}

QString DataSetModel::footerText(int column) const
{
    const QVariant v = footerValue(column);
    if (v.isNull())
        return QString();
    const DataSetColumn &c = m_effective[column];
    // Text footers skip formatting. Sums use footerFormat when it is set, and otherwise the same
    // formatting as the column's cells.
    if (c.footer == DataSetColumn::Footer::Text)
        return c.footerText;
    if (!c.footerFormat.isEmpty())
        return FormatFloat(c.footerFormat, VariantToFloat(v));
    return formatValue(column, v);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_effective.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index) || !m_dataSet)
        return QVariant();
    const int fieldIndex = fieldIndexOf(index.column());
    if (fieldIndex < 0)
        return QVariant();
    switch (role) {
    // DisplayRole gives formatted text. EditRole and RawValueRole give the value itself, which
    // valueAt reads from the edit buffer for the row being edited.
    case Qt::DisplayRole:
        return formatValue(index.column(), m_dataSet->valueAt(index.row(), fieldIndex));
    case Qt::EditRole:
    case RawValueRole:
        return m_dataSet->valueAt(index.row(), fieldIndex);
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_effective[index.column()].alignment;
        // A column's own alignment wins. Otherwise numeric types are right-aligned and other types
        // left-aligned, always centred vertically.
        if (a)
            return QVariant::fromValue(a);
        const bool right = isNumeric(m_dataSet->field(fieldIndex)->dataType());
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field *f = m_dataSet->field(fieldIndexOf(index.column()));
    // Moves the cursor and calls edit() when the dataset is on another row or only browsing.
    // setRecNo is 1-based, so view row 4 selects record 5.
    if (m_dataSet->currentRow() != index.row()
        || m_dataSet->state() == ClientDataSet::State::Browse) {
        m_dataSet->setRecNo(index.row() + 1);
        m_dataSet->edit();
    }
    // The value goes through the field into the edit buffer. The model never calls post().
    f->setValue(value);
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index) || !m_dataSet)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int fieldIndex = fieldIndexOf(index.column());
    // A cell is editable only when its field allows changes and its column is not marked
    // read-only.
    if (fieldIndex >= 0 && m_dataSet->field(fieldIndex)->canModify()
        && !m_effective[index.column()].readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_effective.size())
        return QVariant();
    const DataSetColumn &c = m_effective[section];
    const int fieldIndex = fieldIndexOf(section);
    const Field *field = fieldIndex >= 0 ? m_dataSet->field(fieldIndex) : nullptr;
    QString title = c.title;
    // An empty title falls back to the field's display label, and to the column's field name when
    // no field matches.
    if (title.isEmpty())
        title = field ? field->displayLabel() : c.fieldName;
    switch (role) {
    case Qt::DisplayRole:
        // '|' separates header levels. A title "Totals | Net" displays as "Net", while
        // TitleLevelsRole gives "Totals" and "Net".
        return title.split(u'|').last().trimmed();
    case TitleLevelsRole: {
        QStringList levels;
        for (const QString &level : title.split(u'|'))
            levels << level.trimmed();
        return levels;
    }
    case SortMarkerRole:
        return SortStateOfField(field);
    case FooterRole:
        return footerText(section);
    case FieldNameRole:
        return c.fieldName;
    case VisibleRole:
        return c.visible;
    default:
        return QVariant();
    }
}

} // namespace vesk

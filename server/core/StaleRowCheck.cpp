/*
 * Compares delta rows with the rows the provider returns now, before any row is written. The
 * constructor takes the first AutoInc field as the key. On first use storedRow() opens the
 * provider once with the apply's parameters and indexes its rows by that key, so every later row
 * of the delta is checked against that one snapshot. require() compares the old values a row
 * carries field by field through sameValue() and throws when one differs or the row is gone.
 */
#include "StaleRowCheck.h"

#include "ServiceRegistry.h"
#include "VeskError.h"

#include <cmath>

namespace vesk::server {

StaleRowCheck::StaleRowCheck(const ProviderDef &provider, ServerSession &session, ParamList &params)
    : m_provider(provider), m_session(session), m_params(params)
{
    // Only the first AutoInc field counts; with none m_key stays -1 and storedRow() skips every
    // row.
    for (int i = 0; i < provider.fields.size(); ++i) {
        if (provider.fields[i].type == FieldType::AutoInc) {
            m_key = i;
            break;
        }
    }
}

bool StaleRowCheck::sameValue(FieldType type, const QVariant &a, const QVariant &b)
{
    const QVariant left = normalizeValue(type, a);
    const QVariant right = normalizeValue(type, b);
    switch (type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        // A blank text and Null are the same stored value; fixed strings come padded.
        return left.toString().trimmed() == right.toString().trimmed();
    default:
        break;
    }
    // For the other types Null equals only Null.
    if (left.isNull() || right.isNull())
        return left.isNull() == right.isNull();
    switch (type) {
    case FieldType::Float: {
        const double x = left.toDouble();
        const double y = right.toDouble();
        // A relative tolerance: for 1000.0 against 1000.0000001 the bound is 1e-9 × 1000 = 1e-6
        // and the difference 1e-7, so they match; below magnitude 1 the bound stays 1e-9.
        return std::abs(x - y) <= 1e-9 * std::max({1.0, std::abs(x), std::abs(y)});
    }
    case FieldType::Decimal:
        return left.value<Decimal>() == right.value<Decimal>();
    case FieldType::DateTime:
        // Compared as instants in milliseconds, so the same moment held in different time specs
        // matches.
        return left.toDateTime().toMSecsSinceEpoch() == right.toDateTime().toMSecsSinceEpoch();
    default:
        return left == right;
    }
}

namespace {

VeskError changedMeanwhile()
{
    return VeskError(QStringLiteral("Запись изменена другим пользователем"));
}

} // namespace

void StaleRowCheck::requireVersion(const std::optional<QVariant> &read, const QVariant &stored)
{
    // No version sent passes; otherwise the values must match after normalization, and Null
    // matches only Null.
    if (read && !sameValue(FieldType::Bytes, *read, stored))
        throw changedMeanwhile();
}

std::optional<const QVariantList *> StaleRowCheck::storedRow(const DeltaRow &row)
{
    if (row.kind == DeltaRow::Kind::Insert || m_key < 0)
        return std::nullopt;
    const QString &keyName = m_provider.fields[m_key].name;
    const QVariant key = normalizeValue(FieldType::Integer, row.oldValues.value(keyName));
    if (!key.isValid())
        return std::nullopt;
    if (!m_stored) {
        m_stored.emplace();
        for (const QVariantList &stored : m_provider.open(m_session, m_params).toList())
            m_stored->insert(normalizeValue(FieldType::Integer, stored.value(m_key)).toLongLong(),
                             stored);
    }
    const auto stored = m_stored->constFind(key.toLongLong());
    // nullptr tells "key given, row gone" apart from nullopt, "no key to look up".
    return stored != m_stored->cend() ? &*stored : nullptr;
}

bool StaleRowCheck::alreadyDeleted(const DeltaRow &row)
{
    if (row.kind != DeltaRow::Kind::Delete)
        return false;
    const auto stored = storedRow(row);
    return stored && *stored == nullptr;
}

void StaleRowCheck::require(const DeltaRow &row)
{
    const auto stored = storedRow(row);
    if (!stored)
        return;
    // A missing row starts as not the same, so require() throws for it.
    bool same = *stored != nullptr;
    for (int i = 0; same && i < m_provider.fields.size(); ++i) {
        const FieldDef &field = m_provider.fields[i];
        // Fields the delta row does not carry are not compared.
        if (row.oldValues.contains(field.name))
            same = sameValue(field.type, row.oldValues.value(field.name), (*stored)->value(i));
    }
    if (!same)
        throw changedMeanwhile();
}

} // namespace vesk::server

#pragma once

#include "DataPacket.h"

#include <QHash>
#include <optional>

namespace vesk::server {

class ParamList;
class ServerSession;
struct ProviderDef;

// Refuses to update or delete a row that changed since the client read it: the old values a
// delta carries are compared with the row as the provider answers it now (opened again with
// the apply's parameters, before the first row of the delta is written). Rows are found by
// the provider's auto-increment field; a provider without one is not checked.
class StaleRowCheck
{
public:
    StaleRowCheck(const ProviderDef &provider, ServerSession &session, ParamList &params);

    // Throws VeskError "Запись изменена другим пользователем" when the row was changed or
    // deleted meanwhile. Inserts pass.
    void require(const DeltaRow &row);
    // Whether the row is a delete of a row that is no longer there (removed earlier in the same
    // save, or by someone else): there is nothing left to lose, so the delete is already done.
    bool alreadyDeleted(const DeltaRow &row);

    static bool sameValue(FieldType type, const QVariant &a, const QVariant &b);

    // The same protection for the edit methods that rewrite a whole record carrying a row
    // version (LastUpdated): the version the client read, when it sends one, must still be
    // the stored one; a Null sent stands for a record never stamped, which a save since has
    // stamped. Throws VeskError "Запись изменена другим пользователем" otherwise.
    static void requireVersion(const std::optional<QVariant> &read, const QVariant &stored);

private:
    // The row as the provider answers it now, or nullptr when it has none; nullopt when the
    // delta row names no key.
    std::optional<const QVariantList *> storedRow(const DeltaRow &row);

    const ProviderDef &m_provider;
    ServerSession &m_session;
    ParamList &m_params;
    int m_key = -1;
    std::optional<QHash<qint64, QVariantList>> m_stored;
};

} // namespace vesk::server

/*
 * Opens a transaction only when none is open and only then owns it: commit() commits it, and
 * destruction without commit() rolls it back; a nested guard leaves its outer owner in charge.
 */
#include "TransactionGuard.h"

#include "VeskError.h"

namespace vesk::server {

TransactionGuard::TransactionGuard(Database &db) : m_db(db)
{
    if (!m_db.inTransaction()) {
        m_db.begin();
        m_own = true;
    }
}

TransactionGuard::~TransactionGuard()
{
    if (m_own && m_db.inTransaction()) {
        try {
            m_db.rollback();
        } catch (const VeskError &) {
            // Already reported by the failing statement.
        }
    }
}

void TransactionGuard::commit()
{
    if (m_own)
        m_db.commit();
    // Cleared even when not owned, so the destructor never rolls back after commit().
    m_own = false;
}

} // namespace vesk::server

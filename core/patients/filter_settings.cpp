/*
 * Applies the database filter dialog's rules without any widgets: it checks height and weight
 * bounds, turns the checked list entries into group slots, clears a deleted group from the chosen
 * slots and writes the criteria to the store.
 */
#include "core/patients/filter_settings.h"

#include "core/settings/settings.h"
#include "platform/registry/registry_store.h"

namespace t6 {

std::optional<QString> NormalizeBound(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // Only ASCII digits pass, so a sign or an inner blank is refused; "007" is stored as "7" and
    // "1000" is refused.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v > 999)
        return std::nullopt;
    return QString::number(v);
}

std::array<std::int32_t, 11> GroupSlotsFromList(const std::vector<GroupEntry>& groups, const std::vector<bool>& checked)
{
    std::array<std::int32_t, 11> groupSlots {};
    // Slot 0 stays 0; list entries 0..9 fill slots 1..10, and any entry past the tenth is ignored.
    for (size_t i = 0; i < 10; ++i)
        if (i < groups.size() && i < checked.size() && checked[i])
            groupSlots[i + 1] = groups[i].counter;
    return groupSlots;
}

bool DropGroupFromFilter(TDBFilter& criteria, std::int32_t counter)
{
    bool dropped = false;
    for (std::int32_t& slot : criteria.Gruppen) {
        // A counter of 0 or less never matches, so empty slots are left alone.
        if (counter > 0 && slot == counter) {
            slot = 0;
            dropped = true;
        }
    }
    return dropped;
}

bool StoreFilterCriteria(RegistryStore& store, const TDBFilter& criteria)
{
    WriteDBFilter(store, criteria);
    return store.Flush();
}

} // namespace t6

/*
 * Keeps what the fleet link has learnt about one fleet, plus the indexes that turn a terminal
 * number from a frame header into the fleet's own ID. setFleet rebuilds every index from the
 * vehicle dictionaries and recounts. After that, setOnlineState moves the online and answered
 * counters by each ID's multiplicity, while setSpeed and setFrame only store values; all three
 * ignore IDs outside the current fleet. stateRevision advances on a new fleet, on clearStates and
 * on any change to a visible online or phone state, so a caller re-sorts only when it moved. The
 * three orders share orderedBy, which computes each vehicle's key once and stable-sorts the
 * indices.
 */
#include "session/fleet/FleetStateTable.h"

#include "common/CommUtility.h"
#include "core/terminal/ByteUtility.h"
#include "core/util/LooseValue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// The six BCD bytes of a terminal number as one number, for looking it up.
quint64 bcdKey(QByteArrayView bcd)
{
    // Packs the bytes big-endian, eight bits each: 0x01 0x23 0x45 0x67 0x89 0x01 becomes
    // 0x012345678901. Six bytes take 48 bits, so different six-byte inputs give different keys.
    quint64 key = 0;
    for (const char byte : bcd)
        key = (key << 8) | quint8(byte);
    return key;
}

// Sorts by a key made once per vehicle (the comparisons then compare numbers,
// not dictionaries); stable, so vehicles with equal keys keep their order.
template<typename KeyOf> QVariantList orderedBy(const QVariantList &cars, KeyOf keyOf)
{
    using Key = decltype(keyOf(cars.first()));
    // decltype does not evaluate keyOf(cars.first()), so an empty list is fine and gives an empty
    // result. Each pair keeps a vehicle's original index, so the sorted QVariants are taken back
    // from cars by index.
    std::vector<std::pair<Key, qsizetype>> keys;
    keys.reserve(size_t(cars.size()));
    for (qsizetype i = 0; i < cars.size(); ++i)
        keys.emplace_back(keyOf(cars.at(i)), i);
    // Only the key is compared, and std::stable_sort keeps equal keys in their input order. For
    // example, two offline vehicles without a phone stay as they were.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QVariantList sorted;
    sorted.reserve(cars.size());
    for (const auto &key : keys)
        sorted.append(cars.at(key.second));
    return sorted;
}
} // namespace

// Rebuilds the fleet indexes from scratch but keeps online states, phone flags, speeds and frames.
// Answers already held for IDs that stay in the new fleet therefore still count in recount().
void FleetStateTable::setFleet(const QVariantList &cars)
{
    // Counts every entry, repeated IDs included, so it matches the counters, which count vehicles
    // rather than distinct IDs.
    m_fleetSize = int(cars.size());
    m_fleetIdList.clear();
    m_fleetIds.clear();
    m_fleetIdOfNumber.clear();
    m_fleetIdOfBcd.clear();
    m_fleetMultiplicity.clear();
    for (const QVariant &car : cars) {
        const QString id = terminalIdOf(car);
        m_fleetIdList.append(id);
        m_fleetIds.insert(id);
        // A repeated ID just writes the same value again. A header number is looked up in this
        // normal form.
        m_fleetIdOfNumber.insert(ByteUtility::normalTerminalId(id), id);
        const QByteArray bcd = ByteUtility::terminalIDStringToBCD(id);
        // Only an ID that converts to exactly six BCD bytes gets the numeric entry; any other ID
        // is found only through the text fallback in fleetIdOfHeaderNumber.
        if (bcd.size() == 6)
            m_fleetIdOfBcd.insert(bcdKey(bcd), id);
        ++m_fleetMultiplicity[id];
    }
    recount();
    ++m_stateRevision;
}

QString FleetStateTable::fleetIdOfHeaderNumber(QByteArrayView bcd) const
{
    // A size other than six skips the numeric lookup and goes straight to the text conversion.
    if (bcd.size() == 6) {
        const auto id = m_fleetIdOfBcd.constFind(bcdKey(bcd));
        if (id != m_fleetIdOfBcd.cend())
            return *id;
    }
    // Outside the fleet, or a number that only its text form matches.
    return fleetIdOfNumber(ByteUtility::BCDToTerminalIDString(bcd));
}

void FleetStateTable::clearStates()
{
    m_online.clear();
    m_phone.clear();
    m_onlineNum = 0;
    m_allNum = 0;
    ++m_stateRevision;
}

// The counters move by the number of fleet entries carrying this ID. For an ID listed twice, a
// first online answer adds 2 to both allNum and onlineNum.
bool FleetStateTable::setOnlineState(const QString &terminalId, bool online)
{
    if (!isFleetVehicle(terminalId))
        return false;
    const int vehicles = multiplicity(terminalId);
    const auto previous = m_online.constFind(terminalId);
    const bool known = previous != m_online.cend();
    const bool wasOnline = known && *previous;
    // Online always counts as a reachable phone; offline defers to CommUtility::checkPhoneNumInput
    // on the ID.
    const bool phone = online || CommUtility::checkPhoneNumInput(terminalId);
    if (!known)
        m_allNum += vehicles;
    if (online != wasOnline)
        m_onlineNum += online ? vehicles : -vehicles;
    // The revision also moves when only the phone flag flips, because stateOrder groups by it,
    // although the return value then reports no change.
    if (!known || online != wasOnline || m_phone.value(terminalId, false) != phone)
        ++m_stateRevision;
    m_online.insert(terminalId, online);
    m_phone.insert(terminalId, phone);
    return !known || online != wasOnline;
}

std::optional<bool> FleetStateTable::onlineState(const QString &terminalId) const
{
    const auto it = m_online.constFind(terminalId);
    if (it == m_online.cend())
        return std::nullopt;
    return *it;
}

// A first speed always counts as a change. std::exchange stores the new speed and compares it with
// the old one, so 40 then 40 returns false and 40 then 41 returns true. The state revision is left
// alone, since speeds do not affect stateOrder.
bool FleetStateTable::setSpeed(const QString &terminalId, int speed)
{
    if (!isFleetVehicle(terminalId))
        return false;
    const auto it = m_speed.find(terminalId);
    if (it == m_speed.end()) {
        m_speed.insert(terminalId, speed);
        return true;
    }
    return std::exchange(*it, speed) != speed;
}

std::optional<int> FleetStateTable::speed(const QString &terminalId) const
{
    const auto it = m_speed.constFind(terminalId);
    if (it == m_speed.cend())
        return std::nullopt;
    return *it;
}

void FleetStateTable::setFrame(const QString &terminalId, QByteArray frame)
{
    if (isFleetVehicle(terminalId))
        m_frames.insert(terminalId, QVariant(std::move(frame)));
}

// Counts once per list entry, so a repeated ID counts as many times as setOnlineState's
// multiplicity adds. States kept for IDs that left the fleet are not counted.
void FleetStateTable::recount()
{
    // Once per new fleet; answers then move the counters one by one.
    m_onlineNum = 0;
    m_allNum = 0;
    for (const QString &id : std::as_const(m_fleetIdList)) {
        const auto state = onlineState(id);
        if (!state)
            continue;
        ++m_allNum;
        if (*state)
            ++m_onlineNum;
    }
}

QVariantList FleetStateTable::stateOrder(const QVariantList &cars) const
{
    // Keys are 0 for online, 1 for offline or unanswered with a reachable phone, and 2 otherwise;
    // an unanswered vehicle reads as offline through value_or(false).
    return orderedBy(cars, [this](const QVariant &car) {
        const QString id = terminalIdOf(car);
        if (onlineState(id).value_or(false))
            return 0;
        return phone(id) ? 1 : 2;
    });
}

QVariantList FleetStateTable::speedOrder(const QVariantList &cars) const
{
    // bySpeed is read once, so every key in one sort follows the same rule. Until everyone has
    // answered, each speedKey is 0 and only the online group moves to the front.
    const bool bySpeed = everyVehicleAnswered();
    return orderedBy(cars, [this, bySpeed](const QVariant &car) {
        const QString id = terminalIdOf(car);
        const int group = onlineState(id).value_or(false) ? 0 : 1;
        // Fastest first; no speed counts as -1.
        const int speedKey = bySpeed ? -speed(id).value_or(-1) : 0;
        return std::pair<int, int>(group, speedKey);
    });
}

QVariantList FleetStateTable::searchOrder(const QVariantList &cars) const
{
    return orderedBy(cars,
                     [this](const QVariant &car) { return onlineState(terminalIdOf(car)).value_or(false) ? 0 : 1; });
}

QString FleetStateTable::terminalIdOf(const QVariant &car)
{
    // Upper-casing makes "ab12" and "AB12" the same key in every lookup of the table.
    return LooseValue::stringValue(LooseValue::mapValue(car).value(QStringLiteral("TerminalID"))).toUpper();
}

QString FleetStateTable::plateOf(const QVariant &car)
{
    return LooseValue::stringValue(LooseValue::mapValue(car).value(QStringLiteral("VehicleNO"))).toUpper();
}

bool FleetStateTable::isDisabled(const QVariant &car)
{
    const QString available = LooseValue::stringValue(LooseValue::mapValue(car).value(QStringLiteral("Available")));
    return available.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0;
}

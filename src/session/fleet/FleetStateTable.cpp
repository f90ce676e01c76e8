#include "session/fleet/FleetStateTable.h"

#include "common/CommUtility.h"
#include "core/terminal/ByteUtility.h"
#include "core/util/LooseValue.h"

#include <algorithm>
#include <functional>

namespace {
QVariantList sortedBy(const QVariantList &cars, const std::function<bool(const QVariant &, const QVariant &)> &less)
{
    QVariantList sorted = cars;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    return sorted;
}
} // namespace

void FleetStateTable::setFleet(const QVariantList &cars)
{
    m_fleetSize = int(cars.size());
    m_fleetIdList.clear();
    m_fleetIds.clear();
    m_fleetIdOfNumber.clear();
    for (const QVariant &car : cars) {
        const QString id = terminalIdOf(car);
        m_fleetIdList.append(id);
        m_fleetIds.insert(id);
        m_fleetIdOfNumber.insert(ByteUtility::normalTerminalId(id), id);
    }
    recount();
}

void FleetStateTable::clearStates()
{
    m_online.clear();
    m_phone.clear();
    m_speed.clear();
    recount();
}

void FleetStateTable::setOnlineState(const QString &terminalId, bool online)
{
    if (!isFleetVehicle(terminalId))
        return;
    m_online.insert(terminalId, online);
    m_phone.insert(terminalId, online || CommUtility::checkPhoneNumInput(terminalId));
    recount();
}

std::optional<bool> FleetStateTable::onlineState(const QString &terminalId) const
{
    const auto it = m_online.constFind(terminalId);
    if (it == m_online.cend())
        return std::nullopt;
    return *it;
}

void FleetStateTable::setSpeed(const QString &terminalId, int speed)
{
    if (isFleetVehicle(terminalId))
        m_speed.insert(terminalId, speed);
}

std::optional<int> FleetStateTable::speed(const QString &terminalId) const
{
    const auto it = m_speed.constFind(terminalId);
    if (it == m_speed.cend())
        return std::nullopt;
    return *it;
}

void FleetStateTable::setFrame(const QString &terminalId, const QByteArray &frame)
{
    if (isFleetVehicle(terminalId))
        m_frames.insert(terminalId, frame);
}

void FleetStateTable::recount()
{
    // Counted over the vehicles, so the counters follow the table whatever
    // order the answers come in and however often one repeats.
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
    const auto rank = [this](const QVariant &car) {
        const QString id = terminalIdOf(car);
        if (onlineState(id).value_or(false))
            return 0;
        return phone(id) ? 1 : 2;
    };
    return sortedBy(cars, [&rank](const QVariant &a, const QVariant &b) { return rank(a) < rank(b); });
}

QVariantList FleetStateTable::speedOrder(const QVariantList &cars) const
{
    const bool bySpeed = everyVehicleAnswered();
    const auto online = [this](const QVariant &car) { return onlineState(terminalIdOf(car)).value_or(false); };
    const auto speedOf = [this](const QVariant &car) { return speed(terminalIdOf(car)).value_or(-1); };
    return sortedBy(cars, [&](const QVariant &a, const QVariant &b) {
        const bool onlineA = online(a);
        const bool onlineB = online(b);
        if (onlineA != onlineB)
            return onlineA;
        return bySpeed && speedOf(a) > speedOf(b);
    });
}

QVariantList FleetStateTable::searchOrder(const QVariantList &cars) const
{
    const auto online = [this](const QVariant &car) { return onlineState(terminalIdOf(car)).value_or(false); };
    return sortedBy(cars, [&online](const QVariant &a, const QVariant &b) { return online(a) && !online(b); });
}

QString FleetStateTable::terminalIdOf(const QVariant &car)
{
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

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the fleet link has learnt about each vehicle of the fleet: its online
// state, whether its phone number can be reached, its last speed and its last
// position frame, with the two counters of the list header. Vehicles are the
// dictionaries of the fleet login ("TerminalID", "VehicleNO", "Available");
// they are known by their "TerminalID" in upper case. Answers about terminals
// outside the fleet are not taken in, so the counters never pass the fleet size.
// The counters follow each answer as it comes, never by counting the fleet
// again: a fleet of ten thousand answers ten thousand times at login.
class FleetStateTable
{
public:
    // The vehicles whose answers count (a refresh may bring another fleet).
    void setFleet(const QVariantList &cars);
    int fleetSize() const { return m_fleetSize; }
    bool isFleetVehicle(const QString &terminalId) const { return m_fleetIds.contains(terminalId); }
    // The fleet's own ID of a terminal number as a frame header carries it
    // (12 digits): IDs compare in that normal form, so that a fleet ID of
    // another length than 11 digits is still recognised. A number outside the
    // fleet gives its last 11 digits.
    QString fleetIdOfNumber(const QString &terminalNumber) const
    {
        return m_fleetIdOfNumber.value(terminalNumber, terminalNumber.mid(1));
    }
    // The same for the six BCD bytes of a frame header as they are, without
    // making a text of them first: the fleet link reads thousands a second.
    QString fleetIdOfHeaderNumber(QByteArrayView bcd) const;

    // Forgets every online state and phone flag. The speeds and frames stay:
    // a refresh asks the states again, but the speeds come only with the next
    // reports, and a list that showed 0 km/h until then would be wrong.
    void clearStates();

    // An online-state answer. Offline, the phone counts as reachable only with
    // an ID of exactly eleven digits. True when the vehicle's row looks
    // different now (a first answer, or the other state).
    bool setOnlineState(const QString &terminalId, bool online);
    // Absent while no answer has come since the last clearStates().
    std::optional<bool> onlineState(const QString &terminalId) const;
    bool phone(const QString &terminalId) const { return m_phone.value(terminalId, false); }

    // km/h, whole. True when the speed is another than before.
    bool setSpeed(const QString &terminalId, int speed);
    std::optional<int> speed(const QString &terminalId) const;

    // The last position frame (0x0201 layout), unescaped, for the fleet map.
    void setFrame(const QString &terminalId, QByteArray frame);
    // Terminal ID -> frame bytes.
    QVariantMap frames() const { return m_frames; }

    // Fleet vehicles whose state is online; fleet vehicles with any state.
    int onlineNum() const { return m_onlineNum; }
    int allNum() const { return m_allNum; }
    bool everyVehicleAnswered() const { return m_allNum >= m_fleetSize; }
    // Advances whenever a vehicle's place in the state order may have changed
    // (an online state or phone flag), so an order is redone only then.
    quint64 stateRevision() const { return m_stateRevision; }

    // Orders; each is stable, so vehicles with equal keys keep their order.
    // Online first, then offline vehicles with a reachable phone, then the rest.
    QVariantList stateOrder(const QVariantList &cars) const;
    // Online first, then the others; once every vehicle has answered, each
    // group by speed, fastest first (no speed counts as -1).
    QVariantList speedOrder(const QVariantList &cars) const;
    // Online first.
    QVariantList searchOrder(const QVariantList &cars) const;

    // Keys of a vehicle dictionary.
    static QString terminalIdOf(const QVariant &car);
    static QString plateOf(const QVariant &car);
    // "Available" is "false" in any letter case.
    static bool isDisabled(const QVariant &car);

private:
    void recount();
    // How often an ID stands in the fleet (the counters count vehicles).
    int multiplicity(const QString &terminalId) const { return m_fleetMultiplicity.value(terminalId, 0); }

    int m_fleetSize = 0;
    // Every fleet vehicle's ID, once per vehicle (an ID may repeat in the fleet).
    QList<QString> m_fleetIdList;
    QSet<QString> m_fleetIds;
    QHash<QString, QString> m_fleetIdOfNumber;
    // The fleet's IDs by the six BCD bytes of their normal form.
    QHash<quint64, QString> m_fleetIdOfBcd;
    QHash<QString, int> m_fleetMultiplicity;
    quint64 m_stateRevision = 0;
    QHash<QString, bool> m_online;
    QHash<QString, bool> m_phone;
    QHash<QString, int> m_speed;
    QVariantMap m_frames;
    int m_onlineNum = 0;
    int m_allNum = 0;
};

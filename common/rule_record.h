#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// One item of a rule's list as it crosses the socket: a reference-book item, named by its id.
struct rule_item_t {
    int id = -1;
    QString name;
    int type = 0;  // item type: 0 addresses, 1 protocols, 2 timetables
    QString value;

    bool operator==(const rule_item_t& other) const;
};

// A rule's own fields, without its lists: what a row of the rules table holds. The fields bear the names
// of their keys on the socket.
struct rule_fields_t {
    int id = -1;  // -1: not stored yet; the add operations let the database choose the id
    QString type;
    QString name;
    bool enabled = false;
    QString action;  // "ACCEPT", "DROP" or "LOG"
    int fwmode = 0;  // a NetModeType value
    int fwtype = 0;  // 1 policy, 2 user, 4 default rules
    int order = 0;
};

// A firewall rule as it crosses the socket: the server's "list" answers it, and "add" and "edit" read it.
struct rule_record_t : rule_fields_t {
    QList<rule_item_t> protocol;
    QList<rule_item_t> src;
    QList<rule_item_t> dst;
    QList<rule_item_t> timetable;

    bool operator==(const rule_record_t& other) const;
};

namespace rule_record {

// The rule object, every key present; each item with empty "content" and "exceptions", as a book has them.
QJsonObject ToJson(const rule_record_t& rule);

// Reads a rule object. Every key but "id" and "type" must be there, and each list must be an array of
// objects naming their item by a whole number: an item read as 0 would name the book "Мой компьютер".
// The other values are read leniently (a value of another JSON type reads as 0, false or an empty text),
// "action" in capitals, an absent "id" as -1. False with `error` saying what is wrong.
bool FromJson(const QJsonObject& object, rule_record_t& rule, QString& error);

// An item as a request names it: by its id and item type alone (the server reads only the id).
rule_item_t Reference(int id, int type);

// One item of a list, as FromJson reads it.
bool ItemFromJson(const QJsonValue& value, rule_item_t& item);

}  // namespace rule_record

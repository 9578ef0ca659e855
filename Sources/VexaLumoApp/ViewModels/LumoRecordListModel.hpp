// One list of a workspace's records (collections, tool servers, gateway requests, ...) as a
// QML list model: the kit's record list model under the studio's name.
#pragma once

#include <QtQml/qqmlregistration.h>

#include "VexaKit/UI/VexaRecordListModel.hpp"

using LumoSteppedListModel = VexaSteppedListModel;

class LumoRecordListModel : public VexaRecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")

public:
    explicit LumoRecordListModel(QObject* parent) : VexaRecordListModel(parent) {}
};

// SPDX-License-Identifier: MIT
#include "worker/worker_settings.h"

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace worker {

namespace {

QCborMap apertium_fields(const EmbeddedApertiumSettings& apertium) {
    QCborMap fields;
    fields.insert(u"data_folder"_s, apertium.data_folder);
    fields.insert(u"pipelines_per_pair"_s, apertium.pipelines_per_pair);
    fields.insert(u"cores"_s, apertium.cores);
    fields.insert(u"stall_time"_s, static_cast<qint64>(apertium.stall_time.count()));
    fields.insert(u"cpu_time_base"_s, static_cast<qint64>(apertium.cpu_time_base.count()));
    fields.insert(u"cpu_time_per_kib"_s, static_cast<qint64>(apertium.cpu_time_per_kib.count()));
    fields.insert(u"disk_wait"_s, static_cast<qint64>(apertium.disk_wait.count()));
    fields.insert(u"judging_memory"_s, apertium.judging_memory);
    return fields;
}

EmbeddedApertiumSettings apertium_from(const QCborMap& fields) {
    EmbeddedApertiumSettings apertium;
    apertium.data_folder = fields.value(u"data_folder"_s).toString(apertium.data_folder);
    apertium.pipelines_per_pair = static_cast<int>(
        fields.value(u"pipelines_per_pair"_s).toInteger(apertium.pipelines_per_pair));
    apertium.cores = static_cast<int>(fields.value(u"cores"_s).toInteger(apertium.cores));
    const auto duration = [&](const QString& name, milliseconds fallback) {
        return milliseconds(fields.value(name).toInteger(fallback.count()));
    };
    apertium.stall_time = duration(u"stall_time"_s, apertium.stall_time);
    apertium.cpu_time_base = duration(u"cpu_time_base"_s, apertium.cpu_time_base);
    apertium.cpu_time_per_kib = duration(u"cpu_time_per_kib"_s, apertium.cpu_time_per_kib);
    apertium.disk_wait = duration(u"disk_wait"_s, apertium.disk_wait);
    apertium.judging_memory = fields.value(u"judging_memory"_s).toInteger(apertium.judging_memory);
    return apertium;
}

QCborMap hub_fields(const HubSettings& hub) {
    QCborMap fields;
    fields.insert(u"endpoint"_s, hub.endpoint.toString(QUrl::FullyEncoded));
    fields.insert(u"cache_folder"_s, hub.cache_folder);
    fields.insert(u"offline"_s, hub.offline);
    fields.insert(u"token"_s, hub.token);
    fields.insert(u"metadata_timeout"_s, static_cast<qint64>(hub.metadata_timeout.count()));
    fields.insert(u"download_timeout"_s, static_cast<qint64>(hub.download_timeout.count()));
    fields.insert(u"models_folder"_s, hub.models_folder);
    return fields;
}

HubSettings hub_from(const QCborMap& fields) {
    HubSettings hub;
    hub.endpoint = QUrl(fields.value(u"endpoint"_s).toString(), QUrl::StrictMode);
    hub.cache_folder = fields.value(u"cache_folder"_s).toString();
    hub.offline = fields.value(u"offline"_s).toBool();
    hub.token = fields.value(u"token"_s).toByteArray();
    hub.metadata_timeout =
        milliseconds(fields.value(u"metadata_timeout"_s).toInteger(hub.metadata_timeout.count()));
    hub.download_timeout =
        milliseconds(fields.value(u"download_timeout"_s).toInteger(hub.download_timeout.count()));
    hub.models_folder = fields.value(u"models_folder"_s).toString();
    return hub;
}

}  // namespace

QCborMap fields_of(const ClientSettings& settings) {
    QCborMap fields;
    fields.insert(u"engine"_s, settings.engine);
    fields.insert(u"apertium"_s, apertium_fields(settings.apertium));
    QCborMap neural;
    neural.insert(u"hub"_s, hub_fields(settings.neural.hub));
    neural.insert(u"size"_s, settings.neural.size);
    neural.insert(u"threads"_s, settings.neural.threads);
    neural.insert(u"memory_bound"_s, settings.neural.memory_bound);
    neural.insert(u"int8"_s, settings.neural.precision == neural::Precision::Int8);
    neural.insert(u"apertium"_s, apertium_fields(settings.neural.apertium));
    fields.insert(u"neural"_s, neural);
    return fields;
}

ClientSettings settings_from(const QCborMap& fields) {
    ClientSettings settings;
    settings.engine = fields.value(u"engine"_s).toString(settings.engine);
    settings.apertium = apertium_from(fields.value(u"apertium"_s).toMap());
    const QCborMap neural = fields.value(u"neural"_s).toMap();
    settings.neural.hub = hub_from(neural.value(u"hub"_s).toMap());
    settings.neural.size = neural.value(u"size"_s).toString();
    settings.neural.threads = static_cast<int>(neural.value(u"threads"_s).toInteger());
    settings.neural.memory_bound = neural.value(u"memory_bound"_s).toInteger();
    settings.neural.precision =
        neural.value(u"int8"_s).toBool() ? neural::Precision::Int8 : neural::Precision::Float32;
    settings.neural.apertium = apertium_from(neural.value(u"apertium"_s).toMap());
    return settings;
}

}  // namespace worker

// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/judging/pair.h"
#include "apertium/mode.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// The names of the two-language mode files that Debian 12's 46 Apertium pair packages install,
// all 120 of them: the whole catalogue a user can have.
inline const QStringList debian_apertium_modes =
    QString::fromLatin1(
        "Cyrl-Latn afr-nld arg-cat arg-spa bel-rus br-fr bul-mkd ca-eo ca-oc ca-oc_aran "
        "cat-arg cat-eng cat-eng_US cat-fra cat-ita cat-por cat-por_BR cat-por_PTpre1990 "
        "cat-spa cat-srd dan-nno dan-nob dan-swe en-eo en-gl eng-cat eng-cat_iec2017 "
        "eng-cat_valencia eng-cat_valencia_iec2017 eng-cat_valencia_uni "
        "eng-cat_valencia_uni_iec2017 eng-hbs eng-hbs_BS eng-hbs_HR eng-hbs_SR eng-spa eo-en "
        "es-eo es-fr es-gl es-oc es-oc_aran es-pt es-pt_BR eu-en eu-es fr-eo fr-es fra-cat "
        "fra-cat_pre2017 fra-frp fra-oci fra-oci_gascon frp-fra gl-en gl-es gl-pt hbs-eng "
        "hbs-mkd hbs-slv hin-urd ind-zlm isl-eng isl-swe ita-cat ita-cat_pre2017 ita-spa "
        "ita-srd mkd-bul mkd-eng mkd-hbs_BS mkd-hbs_HR mkd-hbs_SR nld-afr nno-dan nno-nno_e "
        "nno-nob nno-swe nno_e-nno nob-dan nob-nno nob-nno_e nob-swe oc-ca oc-es oc_aran-ca "
        "oc_aran-es oci-fra oci_gascon-fra pol-szl por-cat por-cat_pre2017 pt-es pt-gl ro-es "
        "rus-bel rus-ukr slv-hbs slv-hbs_BS slv-hbs_HR slv-hbs_SR spa-arg spa-ast spa-cat "
        "spa-cat_iec2017 spa-cat_valencia spa-cat_valencia_iec2017 spa-cat_valencia_uni "
        "spa-cat_valencia_uni_iec2017 spa-eng spa-eng_US spa-ita swe-dan swe-isl swe-nno "
        "swe-nob szl-pol ukr-rus urd-hin zlm-ind")
        .split(u' ');

// The catalogue's modes as find_modes reads them from a folder of their (empty) mode files.
inline std::vector<apertium::Mode> catalogue_modes() {
    QTemporaryDir folder;
    for (const QString& name : debian_apertium_modes) {
        QFile file(folder.filePath(name + QStringLiteral(".mode")));
        if (!file.open(QIODevice::WriteOnly)) return {};
    }
    return apertium::find_modes(folder.path());
}

inline std::vector<apertium::Pair> catalogue_pairs() {
    std::vector<apertium::Pair> pairs;
    for (const apertium::Mode& mode : catalogue_modes())
        pairs.push_back({mode.source, mode.target});
    return pairs;
}

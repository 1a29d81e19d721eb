"""Apertium's language codes as the check reads them: which catalogues hold a language's text,
which language stands in for one that has none, and which languages are close neighbours."""

# The locale folders whose catalogues are in a language, by the language's code without its
# variant; a code not here reads the folder of its own name.
_LOCALES = {
    "af": ["af"], "afr": ["af"], "an": ["an"], "arg": ["an"], "ast": ["ast"],
    "be": ["be"], "bel": ["be"], "bg": ["bg"], "bul": ["bg"], "br": ["br"], "bre": ["br"],
    "da": ["da"], "dan": ["da"], "en": ["en_GB", "en_CA"], "eng": ["en_GB", "en_CA"],
    "eo": ["eo"], "epo": ["eo"], "es": ["es"], "spa": ["es"], "eu": ["eu"], "eus": ["eu"],
    "fr": ["fr"], "fra": ["fr"], "frp": ["frp"], "gl": ["gl"], "glg": ["gl"],
    "hbs": ["hr", "sr@latin", "bs"], "sh": ["hr", "sr@latin", "bs"], "hi": ["hi"],
    "hin": ["hi"], "id": ["id"], "ind": ["id"], "is": ["is"], "isl": ["is"], "it": ["it"],
    "ita": ["it"], "mk": ["mk"], "mkd": ["mk"], "ms": ["ms"], "zlm": ["ms"], "zsm": ["ms"],
    "msa": ["ms"], "nb": ["nb"], "nob": ["nb"], "nl": ["nl"], "nld": ["nl"], "nn": ["nn"],
    "nno": ["nn"], "oc": ["oc"], "oci": ["oc"], "pl": ["pl"], "pol": ["pl"],
    "pt": ["pt", "pt_BR"], "por": ["pt", "pt_BR"], "ro": ["ro"], "ron": ["ro"], "ru": ["ru"],
    "rus": ["ru"], "sc": ["sc"], "srd": ["sc"], "sl": ["sl"], "slv": ["sl"], "sv": ["sv"],
    "swe": ["sv"], "szl": ["szl"], "uk": ["uk"], "ukr": ["uk"], "ur": ["ur"], "urd": ["ur"],
}

# The closest language that has catalogues, for one that has none.
_CLOSEST = {
    "szl": "pol", "frp": "fra", "sc": "ita", "srd": "ita", "an": "spa", "arg": "spa",
    "ast": "spa", "oc": "cat", "oci": "cat",
}

# Languages close enough that a single line may be read as the other's (Danish as Bokmål).
_CLOSE_GROUPS = [
    {"dan", "nob", "nno", "swe"}, {"glg", "por"}, {"cat", "oci", "arg"},
    {"spa", "ast", "arg", "glg"}, {"ita", "srd"}, {"fra", "frp", "oci"}, {"pol", "szl"},
    {"hin", "urd"}, {"ind", "zlm"}, {"afr", "nld"}, {"rus", "ukr", "bel"},
    {"mkd", "bul", "hbs"}, {"hbs", "slv"},
]

# The languages told apart from their neighbours, and the neighbours a route reaches from each.
NEIGHBOUR_TARGETS = {
    "nno": ["dan", "nob"], "nob": ["dan", "nno"], "dan": ["nob", "swe"], "arg": ["spa", "cat"],
    "spa": ["arg"], "oci": ["cat", "spa"], "cat": ["oci"], "glg": ["por", "spa"],
    "por": ["glg"], "zlm": ["ind"], "ind": ["zlm"], "hbs": ["slv", "mkd"], "slv": ["hbs"],
    "mkd": ["hbs", "bul"],
}


def base_of(code: str) -> str:
    """The language of a code, whatever its variant: "cat_valencia" is "cat"."""
    return code.split("_", 1)[0]


def locales_of(code: str) -> list[str]:
    """The locale folders of a code's language; a variant ("oci_gascon") reads its language's,
    but Valencian reads its own first."""
    base = base_of(code)
    if base in ("ca", "cat"):
        return ["ca@valencia", "ca"] if "_valencia" in code else ["ca"]
    return list(_LOCALES.get(base, [base]))


def closest_of(code: str) -> str | None:
    return _CLOSEST.get(base_of(code))


def close_neighbours(one: str, other: str) -> bool:
    return any(one in group and other in group for group in _CLOSE_GROUPS)

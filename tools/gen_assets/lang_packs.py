"""One table per language pack: what a child reads and hears in that language.

Each pack is keyed by its code (the folder assets/lang/<code>/) and holds:

- name: the language's own name;
- voice: the espeak-ng voice for the names no human recording says, the one closest to the
  pack's human recordings (their speaker's pitch) where it has them;
- dictionary: the Debian hunspell dictionary every word of the pack is spelt against
  (not_in_dictionary: the words it lacks, each with what else spells it so);
- extra: the letters beyond the base tiles' A..Z, in code order from 27 (a pack with its own
  alphabet gives `alphabet` instead, and its letter codes start again from 1);
- texts: the words drawn into the menu pictures (see TEXTS in gen_assets.py);
- animals: keyed by the base pack's English name (ANIMALS in animals.py), so the pack follows
  the base pack's order and choice: (word, what the synthetic voice says (the word with its
  article where the language uses one, as the base pack's "The lion."), recording in
  tuxpaint-stamps-default or None). The word is the one the card shows, the voice says and the
  spelling game spells: the everyday word a small child of the language uses for the picture.
  A word longer than the spelling game's slots is not spelt: that animal's place in the
  spelling items goes to another animal of the pack (gen_lang.py plans them).

- stamps_differ: why a word is not the one the translation of its animal's stamp name
  (STAMP_OF) says; gen_lang.py compares every word with it and stops on a difference without a
  reason here, or a reason for no difference.

A recording is used only where its transcript in the stamp's .txt file says the word (with an
article), so the child hears what the card shows; gen_lang.py checks that.
"""

# Stamps of tuxpaint-stamps-default (GPL-2) with spoken descriptions, under this folder.
STAMPS = "/usr/share/tuxpaint/stamps/"

LION = "animals/mammals/cats/lion"
COW = "animals/mammals/bovines/cow"
DOG = "animals/mammals/dogs/dog"
DUCK = "animals/birds/duck"
PIG = "animals/mammals/pig"
SHEEP = "animals/mammals/bovines/sheep"
HORSE = "animals/mammals/equines/horse"
FROG = "animals/amphibians/frog"
OWL = "animals/birds/owl"
TIGER = "animals/mammals/cats/tiger"
BEE = "animals/insects/bee"
MOUSE = "animals/mammals/rodents/mouse"
BEAR = "animals/mammals/bears/bear"
PENGUIN = "animals/birds/penguin"
DOLPHIN = "animals/mammals/aquatic/dolphin"
DONKEY = "animals/mammals/equines/donkey"
CHIMP = "animals/mammals/apes/chimp"
ROOSTER = "animals/birds/rooster"

# The stamp of each base animal, whose translated name every pack's word is compared with (see
# stamps_differ below); the monkey's is a chimpanzee.
STAMP_OF = {"LION": LION, "COW": COW, "DOG": DOG, "DOLPHIN": DOLPHIN, "DUCK": DUCK, "PIG": PIG,
            "SHEEP": SHEEP, "HORSE": HORSE, "FROG": FROG, "OWL": OWL, "MONKEY": CHIMP,
            "TIGER": TIGER, "ROOSTER": ROOSTER, "BEE": BEE, "DONKEY": DONKEY, "MOUSE": MOUSE,
            "BEAR": BEAR, "PENGUIN": PENGUIN}

# Why a pack's word for the monkey is not its stamp's.
NOT_A_CHIMP = "the stamp is a chimpanzee; the word is the everyday one for a monkey"

PACKS = {
    "es": {
        "name": "Español",
        "voice": "es+f3",
        "dictionary": "es_ES",
        "not_in_dictionary": {"pingüino": "spelt as the transcript of the stamp's recording spells "
                                          "it (\"Un pingüino.\")"},
        "extra": "ÁÉÍÓÚÑÜ",
        "texts": {"tagline": "¡Aprende los animales!", "leave": "¿Salir del juego?",
                  "modes": ["TARJETAS", "PUZLE", "LETRAS", "GLOBOS", "PREGUNTAS"], "abc": "ABC"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("LEÓN", "El león.", LION),
            "COW": ("VACA", "La vaca.", COW),
            "DOG": ("PERRO", "El perro.", DOG),
            "DOLPHIN": ("DELFÍN", "El delfín.", DOLPHIN),
            "DUCK": ("PATO", "El pato.", DUCK),
            "PIG": ("CERDO", "El cerdo.", PIG),
            "SHEEP": ("OVEJA", "La oveja.", SHEEP),
            "HORSE": ("CABALLO", "El caballo.", HORSE),
            "FROG": ("RANA", "La rana.", FROG),
            "OWL": ("LECHUZA", "La lechuza.", OWL),
            "MONKEY": ("MONO", "El mono.", None),
            "TIGER": ("TIGRE", "El tigre.", TIGER),
            "ROOSTER": ("GALLO", "El gallo.", None),
            "BEE": ("ABEJA", "La abeja.", BEE),
            "DONKEY": ("BURRO", "El burro.", DONKEY),
            "MOUSE": ("RATÓN", "El ratón.", MOUSE),
            "BEAR": ("OSO", "El oso.", BEAR),
            "PENGUIN": ("PINGÜINO", "El pingüino.", PENGUIN),
        },
    },
    "fr": {
        "name": "Français",
        "voice": "fr+f3",
        "dictionary": "fr_FR",
        "extra": "ÀÂÇÉÈÊËÎÏÔÙÛÜŒ",
        "texts": {"tagline": "Apprends les animaux !", "leave": "Quitter le jeu ?",
                  "modes": ["CARTES", "PUZZLE", "LETTRES", "BALLONS", "QUIZ"], "abc": "ABC"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("LION", "Le lion.", LION),
            "COW": ("VACHE", "La vache.", COW),
            "DOG": ("CHIEN", "Le chien.", DOG),
            "DOLPHIN": ("DAUPHIN", "Le dauphin.", DOLPHIN),
            "DUCK": ("CANARD", "Le canard.", DUCK),
            "PIG": ("COCHON", "Le cochon.", PIG),
            "SHEEP": ("MOUTON", "Le mouton.", SHEEP),
            "HORSE": ("CHEVAL", "Le cheval.", HORSE),
            "FROG": ("GRENOUILLE", "La grenouille.", FROG),
            "OWL": ("HIBOU", "Le hibou.", OWL),
            "MONKEY": ("SINGE", "Le singe.", None),
            "TIGER": ("TIGRE", "Le tigre.", TIGER),
            "ROOSTER": ("COQ", "Le coq.", None),
            "BEE": ("ABEILLE", "L'abeille.", BEE),
            "DONKEY": ("ÂNE", "L'âne.", DONKEY),
            "MOUSE": ("SOURIS", "La souris.", MOUSE),
            "BEAR": ("OURS", "L'ours.", BEAR),
            "PENGUIN": ("PINGOUIN", "Le pingouin.", PENGUIN),
        },
    },
    "de": {
        "name": "Deutsch",
        "voice": "de+f3",
        "dictionary": "de_DE",
        "extra": "ÄÖÜ",
        "texts": {"tagline": "Lerne die Tiere!", "leave": "Spiel verlassen?",
                  "modes": ["KARTEN", "PUZZLE", "BUCHSTABEN", "BALLONS", "QUIZ"], "abc": "ABC"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("LÖWE", "Der Löwe.", None),
            "COW": ("KUH", "Die Kuh.", None),
            "DOG": ("HUND", "Der Hund.", None),
            "DOLPHIN": ("DELFIN", "Der Delfin.", None),
            "DUCK": ("ENTE", "Die Ente.", None),
            "PIG": ("SCHWEIN", "Das Schwein.", None),
            "SHEEP": ("SCHAF", "Das Schaf.", None),
            "HORSE": ("PFERD", "Das Pferd.", None),
            "FROG": ("FROSCH", "Der Frosch.", None),
            "OWL": ("EULE", "Die Eule.", None),
            "MONKEY": ("AFFE", "Der Affe.", None),
            "TIGER": ("TIGER", "Der Tiger.", None),
            "ROOSTER": ("HAHN", "Der Hahn.", None),
            "BEE": ("BIENE", "Die Biene.", None),
            "DONKEY": ("ESEL", "Der Esel.", None),
            "MOUSE": ("MAUS", "Die Maus.", None),
            "BEAR": ("BÄR", "Der Bär.", None),
            "PENGUIN": ("PINGUIN", "Der Pinguin.", None),
        },
    },
    "pt": {
        # Brazilian Portuguese throughout: the words, the spelling and the voice.
        "name": "Português",
        "voice": "pt-br+f3",
        "dictionary": "pt_BR",
        "extra": "ÁÂÃÀÇÉÊÍÓÔÕÚ",
        "texts": {"tagline": "Aprenda os animais!", "leave": "Sair do jogo?",
                  "modes": ["CARTAS", "QUEBRA-CABEÇA", "LETRAS", "BALÕES", "QUIZ"], "abc": "ABC"},
        "stamps_differ": {
            "DOG": "the translation says cão, the word of Portugal; Brazilian children say "
                   "cachorro",
            "OWL": "the stamp is a snowy owl (coruja-das-neves); coruja is the bird's everyday "
                   "name",
            "MONKEY": NOT_A_CHIMP,
            "MOUSE": "the translation says rato, which is a rat to a Brazilian child; children "
                     "say ratinho for a mouse",
        },
        "animals": {
            "LION": ("LEÃO", "O leão.", None),
            "COW": ("VACA", "A vaca.", None),
            "DOG": ("CACHORRO", "O cachorro.", None),
            "DOLPHIN": ("GOLFINHO", "O golfinho.", None),
            "DUCK": ("PATO", "O pato.", None),
            "PIG": ("PORCO", "O porco.", None),
            "SHEEP": ("OVELHA", "A ovelha.", None),
            "HORSE": ("CAVALO", "O cavalo.", None),
            "FROG": ("SAPO", "O sapo.", None),
            "OWL": ("CORUJA", "A coruja.", None),
            "MONKEY": ("MACACO", "O macaco.", None),
            "TIGER": ("TIGRE", "O tigre.", None),
            "ROOSTER": ("GALO", "O galo.", None),
            "BEE": ("ABELHA", "A abelha.", None),
            "DONKEY": ("BURRO", "O burro.", None),
            "MOUSE": ("RATINHO", "O ratinho.", None),
            "BEAR": ("URSO", "O urso.", None),
            "PENGUIN": ("PINGUIM", "O pinguim.", None),
        },
    },
    "ru": {
        "name": "Русский",
        "voice": "ru+m3",
        "dictionary": "ru_RU",
        "alphabet": "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        "texts": {"tagline": "Учим животных!", "leave": "Выйти из игры?",
                  "modes": ["КАРТОЧКИ", "ПАЗЛ", "БУКВЫ", "ШАРИКИ", "ВИКТОРИНА"], "abc": "АБВ"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("ЛЕВ", "Лев.", LION),
            "COW": ("КОРОВА", "Корова.", COW),
            "DOG": ("СОБАКА", "Собака.", DOG),
            "DOLPHIN": ("ДЕЛЬФИН", "Дельфин.", DOLPHIN),
            "DUCK": ("УТКА", "Утка.", DUCK),
            "PIG": ("СВИНЬЯ", "Свинья.", PIG),
            "SHEEP": ("ОВЦА", "Овца.", SHEEP),
            "HORSE": ("ЛОШАДЬ", "Лошадь.", HORSE),
            "FROG": ("ЛЯГУШКА", "Лягушка.", FROG),
            "OWL": ("СОВА", "Сова.", OWL),
            "MONKEY": ("ОБЕЗЬЯНА", "Обезьяна.", None),
            "TIGER": ("ТИГР", "Тигр.", TIGER),
            "ROOSTER": ("ПЕТУХ", "Петух.", None),
            "BEE": ("ПЧЕЛА", "Пчела.", BEE),
            "DONKEY": ("ОСЁЛ", "Осёл.", DONKEY),
            "MOUSE": ("МЫШЬ", "Мышь.", MOUSE),
            "BEAR": ("МЕДВЕДЬ", "Медведь.", BEAR),
            "PENGUIN": ("ПИНГВИН", "Пингвин.", PENGUIN),
        },
    },
    "ca": {
        "name": "Català",
        "voice": "ca+m3",
        "dictionary": "ca",
        "extra": "ÀÇÈÉÍÏÒÓÚÜ",
        "texts": {"tagline": "Aprèn els animals!", "leave": "Sortir del joc?",
                  "modes": ["TARGETES", "PUZLE", "LLETRES", "GLOBUS", "PREGUNTES"], "abc": "ABC"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("LLEÓ", "Un lleó.", LION),
            "COW": ("VACA", "Una vaca.", COW),
            "DOG": ("GOS", "Un gos.", DOG),
            "DOLPHIN": ("DOFÍ", "Un dofí.", DOLPHIN),
            "DUCK": ("ÀNEC", "Un ànec.", DUCK),
            "PIG": ("PORC", "Un porc.", PIG),
            "SHEEP": ("OVELLA", "Una ovella.", SHEEP),
            "HORSE": ("CAVALL", "Un cavall.", HORSE),
            "FROG": ("GRANOTA", "Una granota.", FROG),
            "OWL": ("MUSSOL", "Un mussol.", OWL),
            "MONKEY": ("MICO", "Un mico.", None),
            "TIGER": ("TIGRE", "Un tigre.", TIGER),
            "ROOSTER": ("GALL", "Un gall.", None),
            "BEE": ("ABELLA", "Una abella.", BEE),
            "DONKEY": ("ASE", "Un ase.", DONKEY),
            "MOUSE": ("RATOLÍ", "Un ratolí.", MOUSE),
            "BEAR": ("ÓS", "Un ós.", BEAR),
            "PENGUIN": ("PINGÜÍ", "Un pingüí.", PENGUIN),
        },
    },
    "ro": {
        "name": "Română",
        "voice": "ro+f3",
        "dictionary": "ro_RO",
        "extra": "ĂÂÎȘȚ",
        "texts": {"tagline": "Învață animalele!", "leave": "Ieși din joc?",
                  "modes": ["CARTONAȘE", "PUZZLE", "LITERE", "BALOANE", "ÎNTREBĂRI"], "abc": "ABC"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("LEU", "Un leu.", LION),
            "COW": ("VACĂ", "O vacă.", COW),
            "DOG": ("CÂINE", "Un câine.", DOG),
            "DOLPHIN": ("DELFIN", "Un delfin.", DOLPHIN),
            "DUCK": ("RAȚĂ", "O rață.", DUCK),
            "PIG": ("PORC", "Un porc.", PIG),
            "SHEEP": ("OAIE", "O oaie.", SHEEP),
            "HORSE": ("CAL", "Un cal.", HORSE),
            "FROG": ("BROASCĂ", "O broască.", FROG),
            "OWL": ("BUFNIȚĂ", "O bufniță.", OWL),
            "MONKEY": ("MAIMUȚĂ", "O maimuță.", None),
            "TIGER": ("TIGRU", "Un tigru.", TIGER),
            "ROOSTER": ("COCOȘ", "Un cocoș.", None),
            "BEE": ("ALBINĂ", "O albină.", BEE),
            "DONKEY": ("MĂGAR", "Un măgar.", DONKEY),
            "MOUSE": ("ȘOARECE", "Un șoarece.", MOUSE),
            "BEAR": ("URS", "Un urs.", BEAR),
            "PENGUIN": ("PINGUIN", "Un pinguin.", PENGUIN),
        },
    },
    "bg": {
        "name": "Български",
        "voice": "bg+m3",
        "dictionary": "bg_BG",
        "alphabet": "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЬЮЯ",
        "texts": {"tagline": "Научи животните!", "leave": "Изход от играта?",
                  "modes": ["КАРТИ", "ПЪЗЕЛ", "БУКВИ", "БАЛОНИ", "ВИКТОРИНА"], "abc": "АБВ"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("ЛЪВ", "Лъв.", LION),
            "COW": ("КРАВА", "Крава.", COW),
            "DOG": ("КУЧЕ", "Куче.", DOG),
            "DOLPHIN": ("ДЕЛФИН", "Делфин.", DOLPHIN),
            "DUCK": ("ПАТИЦА", "Патица.", DUCK),
            "PIG": ("ПРАСЕ", "Прасе.", PIG),
            "SHEEP": ("ОВЦА", "Овца.", SHEEP),
            "HORSE": ("КОН", "Кон.", HORSE),
            "FROG": ("ЖАБА", "Жаба.", FROG),
            "OWL": ("БУХАЛ", "Бухал.", OWL),
            "MONKEY": ("МАЙМУНА", "Маймуна.", None),
            "TIGER": ("ТИГЪР", "Тигър.", TIGER),
            "ROOSTER": ("ПЕТЕЛ", "Петел.", None),
            "BEE": ("ПЧЕЛА", "Пчела.", BEE),
            "DONKEY": ("МАГАРЕ", "Магаре.", DONKEY),
            "MOUSE": ("МИШКА", "Мишка.", MOUSE),
            "BEAR": ("МЕЧКА", "Мечка.", BEAR),
            "PENGUIN": ("ПИНГВИН", "Пингвин.", PENGUIN),
        },
    },
    "el": {
        # Capitals without accents, as Greek writes words in capitals; the diaeresis stays.
        "name": "Ελληνικά",
        "voice": "el+f3",
        "dictionary": "el_GR",
        "alphabet": "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΪΫ",
        "texts": {"tagline": "Μάθε τα ζώα!", "leave": "Έξοδος από το παιχνίδι;",
                  "modes": ["ΚΑΡΤΕΣ", "ΠΑΖΛ", "ΓΡΑΜΜΑΤΑ", "ΜΠΑΛΟΝΙΑ", "ΚΟΥΪΖ"], "abc": "ΑΒΓ"},
        "stamps_differ": {
            "MONKEY": NOT_A_CHIMP,
            "ROOSTER": "the translation writes κόκκορας; the dictionary spells κόκορας",
        },
        "animals": {
            "LION": ("ΛΙΟΝΤΑΡΙ", "Λιοντάρι.", LION),
            "COW": ("ΑΓΕΛΑΔΑ", "Αγελάδα.", COW),
            "DOG": ("ΣΚΥΛΟΣ", "Σκύλος.", DOG),
            "DOLPHIN": ("ΔΕΛΦΙΝΙ", "Δελφίνι.", DOLPHIN),
            "DUCK": ("ΠΑΠΙΑ", "Πάπια.", DUCK),
            "PIG": ("ΓΟΥΡΟΥΝΙ", "Γουρούνι.", PIG),
            "SHEEP": ("ΠΡΟΒΑΤΟ", "Πρόβατο.", SHEEP),
            "HORSE": ("ΑΛΟΓΟ", "Άλογο.", HORSE),
            "FROG": ("ΒΑΤΡΑΧΟΣ", "Βάτραχος.", FROG),
            "OWL": ("ΚΟΥΚΟΥΒΑΓΙΑ", "Κουκουβάγια.", OWL),
            "MONKEY": ("ΜΑΪΜΟΥ", "Μαϊμού.", None),
            "TIGER": ("ΤΙΓΡΗΣ", "Τίγρης.", TIGER),
            "ROOSTER": ("ΚΟΚΟΡΑΣ", "Κόκορας.", None),
            "BEE": ("ΜΕΛΙΣΣΑ", "Μέλισσα.", BEE),
            "DONKEY": ("ΓΑΪΔΑΡΟΣ", "Γάιδαρος.", DONKEY),
            "MOUSE": ("ΠΟΝΤΙΚΙ", "Ποντίκι.", MOUSE),
            "BEAR": ("ΑΡΚΟΥΔΑ", "Αρκούδα.", BEAR),
            "PENGUIN": ("ΠΙΓΚΟΥΪΝΟΣ", "Πιγκουίνος.", PENGUIN),
        },
    },
    "be": {
        "name": "Беларуская",
        "voice": "be+f3",
        "dictionary": "be_BY",
        "alphabet": "АБВГДЕЁЖЗІЙКЛМНОПРСТУЎФХЦЧШЫЬЭЮЯ",
        "texts": {"tagline": "Вывучаем жывёл!", "leave": "Выйсці з гульні?",
                  "modes": ["КАРТКІ", "ПАЗЛ", "ЛІТАРЫ", "ШАРЫКІ", "ВІКТАРЫНА"], "abc": "АБВ"},
        "stamps_differ": {"MONKEY": NOT_A_CHIMP},
        "animals": {
            "LION": ("ЛЕЎ", "Леў.", LION),
            "COW": ("КАРОВА", "Карова.", COW),
            "DOG": ("САБАКА", "Сабака.", DOG),
            "DOLPHIN": ("ДЭЛЬФІН", "Дэльфін.", DOLPHIN),
            "DUCK": ("КАЧКА", "Качка.", DUCK),
            "PIG": ("СВІННЯ", "Свіння.", PIG),
            "SHEEP": ("АВЕЧКА", "Авечка.", SHEEP),
            "HORSE": ("КОНЬ", "Конь.", HORSE),
            "FROG": ("ЖАБА", "Жаба.", FROG),
            "OWL": ("САВА", "Сава.", OWL),
            "MONKEY": ("МАЛПА", "Малпа.", None),
            "TIGER": ("ТЫГР", "Тыгр.", TIGER),
            "ROOSTER": ("ПЕВЕНЬ", "Певень.", None),
            "BEE": ("ПЧАЛА", "Пчала.", BEE),
            "DONKEY": ("АСЁЛ", "Асёл.", DONKEY),
            "MOUSE": ("МЫШ", "Мыш.", MOUSE),
            "BEAR": ("МЯДЗВЕДЗЬ", "Мядзведзь.", BEAR),
            "PENGUIN": ("ПІНГВІН", "Пінгвін.", PENGUIN),
        },
    },
}

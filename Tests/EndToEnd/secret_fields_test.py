"""The masked fields as a screen reader meets them, in English and in Turkish: each API key
field of the settings sheet and the token fields of the credits pill's wallet and of the
settings' wallet card are password fields with their own names, and what they hold reads back
as a mask only, while a token typed into them still signs in."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from credits_wallet_test import TOKEN, start_gateway, stored_token  # noqa: E402

CASES = [("en",), ("tr",)]

# Each key field is named with its provider, in the sheet's language.
PROVIDERS = ["MLX Server (Apple Silicon)", "LM Studio (Local)", "OpenAI-Compatible API"]
KEY_FIELDS = {"en": ["API Key " + provider for provider in PROVIDERS],
              "tr": [provider + " API Anahtarı" for provider in PROVIDERS]}

TEXTS = {
    "en": {"pill": "Credits", "manual": "Manual Token", "save": "Save", "sign out": "Sign Out",
           "settings": "Settings & API Keys (Ctrl+,)", "sheet": "VexaLumo Settings",
           "popover token": "Paste trelvin.example token…",
           "card token": "Paste trelvin.example session token…"},
    "tr": {"pill": "Kredi", "manual": "Manuel Jeton", "save": "Kaydet", "sign out": "Çıkış",
           "settings": "Ayarlar & API Anahtarları (Ctrl+,)", "sheet": "VexaLumo Ayarları",
           "popover token": "trelvin.example jetonunu yapıştırın…",
           "card token": "trelvin.example oturum jetonunu yapıştırın…"},
}


def showing(desktop, nodes):
    return [node for node in nodes if desktop.on_screen(node)]


def assert_named(desktop, app):
    """No password field reaches accessibility clients without a name."""
    unnamed = [node for node in desktop.find_all(app, "password text") if not node.name]
    assert not unnamed, "%d password fields without a name" % len(unnamed)


def type_masked(desktop, field, secret):
    """Types `secret` into `field` and checks that accessibility clients read only its mask."""
    desktop.click(field)
    desktop.type_text(secret)
    vexa_e2e.wait_for("the typed secret's length in %r" % field.name,
                      lambda: len(desktop.text_of(field)) == len(secret))
    shown = desktop.text_of(field)
    assert len(set(shown)) == 1 and shown[0] not in secret, \
        "%r shows accessibility clients %r" % (field.name, shown)


def save_button_beside(desktop, app, field, name):
    """The shown push button named `name` on the field's line."""
    _, y, _, height = desktop.extents(field)

    def beside():
        for node in showing(desktop, desktop.find_all(app, "push button", name)):
            _, top, _, tall = desktop.extents(node)
            if top < y + height and y < top + tall:
                return node
        return None
    return vexa_e2e.wait_for("%s beside %r" % (name, field.name), beside)


def check(program, language):
    texts = TEXTS[language]
    with vexa_e2e.Session() as session:
        gateway, _ = start_gateway(session)
        vexa_e2e.write_app_settings(session, language=language,
                                    endpoints={"ollama": "http://127.0.0.1:9"})
        app_process = session.start([program], extra_env={"TRELVIN_API_URL": gateway})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        # The credits pill's wallet: its manual token signs in, read back only as a mask.
        desktop.click(desktop.find(app, "push button", texts["pill"], seconds=60))
        desktop.click(desktop.find(app, "push button", texts["manual"]))
        field = desktop.find(app, "password text", texts["popover token"])
        type_masked(desktop, field, TOKEN)
        assert_named(desktop, app)
        desktop.click(save_button_beside(desktop, app, field, texts["save"]))
        vexa_e2e.wait_for("the typed token in the account file",
                          lambda: stored_token(session, gateway) == TOKEN)
        desktop.click(desktop.find(app, "push button", texts["sign out"]))
        vexa_e2e.wait_for("the token gone from the account file",
                          lambda: stored_token(session, gateway) is None)
        desktop.click(desktop.find(app, "push button", texts["pill"]))
        vexa_e2e.wait_for("the wallet closed", lambda: not showing(
            desktop, desktop.find_all(app, "push button", texts["manual"])))

        # The settings sheet: every key field by its name, and the wallet card's token field.
        desktop.click(desktop.find(app, "push button", texts["settings"]))
        desktop.find(app, "heading", texts["sheet"])
        for name in KEY_FIELDS[language]:
            desktop.find(app, "password text", name)
        card_manual = vexa_e2e.wait_for("the wallet card's Manual Token", lambda: next(iter(
            showing(desktop, desktop.find_all(app, "push button", texts["manual"]))), None))
        desktop.click(card_manual)
        field = desktop.find(app, "password text", texts["card token"])
        desktop.wait_at_rest(field)
        type_masked(desktop, field, TOKEN)
        assert_named(desktop, app)
        desktop.click(save_button_beside(desktop, app, field, texts["save"]))
        vexa_e2e.wait_for("the typed token in the account file",
                          lambda: stored_token(session, gateway) == TOKEN)

        app_process.terminate()
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)

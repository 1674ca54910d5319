// The user's settings between the native side and the page's money format: read once at
// start, and saved from the Settings dialog. A refusal is a plain text and passes through.
import { Settings } from './backend'
import { setMoneySetting } from '../helpers/money'

// Reads the saved money format and takes it as the page's; one that cannot be read (or is
// not offered here) leaves US dollars in en-US.
export async function loadSettings() {
  try {
    const { currency, locale } = JSON.parse(await Settings.Read())
    setMoneySetting({ currency, locale })
  } catch (error) {
    console.log('settings not read', error)
  }
}

// Saves { currency, locale } and, once the native side has kept it, takes it as the page's.
export async function saveSettings({ currency, locale }) {
  await Settings.Save(JSON.stringify({ currency, locale }))
  setMoneySetting({ currency, locale })
}

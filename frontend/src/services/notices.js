// The notices of the program's open-source components, a page file like any other
// (third-party-notices.json, written by the build): { license: { name, text }, components:
// [{ name, version, license, licenseText, noticeText?, part }] }.
export const NOTICES_PATH = 'third-party-notices.json'

export async function readNotices(fetchFile = fetch) {
  const response = await fetchFile(`${import.meta.env.BASE_URL}${NOTICES_PATH}`)
  if (!response.ok) throw new Error(`${NOTICES_PATH} answered ${response.status}`)
  const notices = await response.json()
  if (!Array.isArray(notices?.components)) throw new Error(`${NOTICES_PATH} holds no list of components`)
  return notices
}

// "The latest answer wins": of calls that overlap, only the one started last may show what it
// got, as an older answer can come in after a newer one.
//
//   const latest = latestOnly()
//   const isLatest = latest()           // as each call starts
//   if (isLatest()) shown.value = got   // once its answer is in
export function latestOnly() {
  let newest = 0
  return () => {
    const call = ++newest
    return () => call === newest
  }
}

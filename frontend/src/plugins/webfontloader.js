// Web fonts are optional: the page works with the stylesheet's fallback fonts. Roboto comes
// from the page's own files (its faces and their font files are page assets), so loading it
// never leaves the page's origin; the loader and the faces are fetched after start-up, and
// the browser fetches a face's file only when text needs it.
export async function loadFonts() {
  const [webFontLoader, { default: robotoFaces }] = await Promise.all([
    import('webfontloader'),
    import('../fonts/roboto.css?inline'),
  ])
  const faces = document.createElement('style')
  faces.textContent = robotoFaces
  document.head.append(faces)
  // The weights the stylesheet uses: the loader fetches every weight it is named, used or not.
  webFontLoader.load({ custom: { families: ['Roboto:n4,n5,n7'] } })
}

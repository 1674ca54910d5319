// Web fonts are optional: the page works with the stylesheet's fallback fonts. Roboto comes
// from the page's own files (the font faces are emitted as page assets), so loading it never
// leaves the page's origin; both the loader and the font stylesheet are fetched after start-up.
export async function loadFonts() {
  const [webFontLoader, { default: robotoFaces }] = await Promise.all([
    import('webfontloader'),
    import('../fonts/roboto.css?inline'),
  ])
  const stylesheet = new Blob([robotoFaces], { type: 'text/css' })
  webFontLoader.load({
    custom: {
      families: ['Roboto:n1,n3,n4,n5,n7,n9'],
      urls: [URL.createObjectURL(stylesheet)],
    },
  })
}

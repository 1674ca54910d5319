// Statement files in the shapes lenders export, written for the end-to-end tests and the page
// benchmark: an OFX 1 card statement (SGML, unclosed tags, CRLF, Windows-1252) and CSVs.

const ofxHeader = ['OFXHEADER:100', 'DATA:OFXSGML', 'VERSION:102', 'SECURITY:NONE', 'ENCODING:USASCII', 'CHARSET:1252',
  'COMPRESSION:NONE', 'OLDFILEUID:NONE', 'NEWFILEUID:NONE', '']

// `lines`: [{ type, posted: 'YYYYMMDD', amount: '-45.00', id, name, memo? }]; `closing`:
// { balance: '-820.97', on: 'YYYYMMDD' } as the card writes it (below 0: owed), or null.
export function cardOfx(lines, closing, account = '4111222233334444') {
  const body = ['<OFX>', '<SIGNONMSGSRSV1>', '<SONRS>', '<STATUS>', '<CODE>0', '<SEVERITY>INFO', '</STATUS>',
    '<DTSERVER>20270102083000.000[-5:EST]', '<LANGUAGE>ENG', '</SONRS>', '</SIGNONMSGSRSV1>', '<CREDITCARDMSGSRSV1>',
    '<CCSTMTTRNRS>', '<TRNUID>1', '<STATUS>', '<CODE>0', '<SEVERITY>INFO', '</STATUS>', '<CCSTMTRS>', '<CURDEF>USD',
    '<CCACCTFROM>', `<ACCTID>${account}`, '</CCACCTFROM>', '<BANKTRANLIST>', '<DTSTART>20261101', '<DTEND>20261231']
  for (const line of lines) {
    body.push('<STMTTRN>', `<TRNTYPE>${line.type}`, `<DTPOSTED>${line.posted}120000.000[-8:PST]`, `<TRNAMT>${line.amount}`,
      `<FITID>${line.id}`, `<NAME>${line.name}`, ...(line.memo ? [`<MEMO>${line.memo}`] : []), '</STMTTRN>')
  }
  body.push('</BANKTRANLIST>')
  if (closing) body.push('<LEDGERBAL>', `<BALAMT>${closing.balance}`, `<DTASOF>${closing.on}`, '</LEDGERBAL>')
  body.push('</CCSTMTRS>', '</CCSTMTTRNRS>', '</CREDITCARDMSGSRSV1>', '</OFX>', '')
  // Windows-1252 is Latin-1 for the letters used here.
  return Buffer.from([...ofxHeader, ...body].join('\r\n'), 'latin1')
}

// A month of a card, worked by hand against a balance of $1,000.00 known on 30 November 2026:
// the café on the balance date is counted in it; then 1,000.00 - 250.00 + 12.50 + 35.00 + 23.47
// = 820.97, the statement's own balance.
export const decemberLines = [
  { type: 'DEBIT', posted: '20261130', amount: '-45.00', id: '2026113001', name: 'CAFÉ MÜNCHEN', memo: 'Frühstück' },
  { type: 'CREDIT', posted: '20261205', amount: '250.00', id: '2026120501', name: 'PAYMENT - THANK YOU' },
  { type: 'DEBIT', posted: '20261210', amount: '-12.50', id: '2026121001', name: 'H&M STORE 0042' },
  { type: 'FEE', posted: '20261220', amount: '-35.00', id: '2026122001', name: 'LATE PAYMENT' },
  { type: 'INT', posted: '20261231', amount: '-23.47', id: '2026123101', name: 'INTEREST CHARGE' },
]
export const decemberOfx = () => cardOfx(decemberLines, { balance: '-820.97', on: '20261231' })

// A year of a busy card: `count` lines from 1 December 2025 on, a few a day, and its closing
// balance; their sum is known, so the statement agrees with the ledger.
export function busyYearOfx(count) {
  const lines = []
  let owed = 0
  for (let n = 0; n < count; n++) {
    const day = new Date(Date.UTC(2025, 11, 1 + Math.floor((n * 365) / count)))
    const posted = day.toISOString().slice(0, 10).replaceAll('-', '')
    const cents = 100 + ((n * 7919) % 9000)
    const payment = n % 25 === 24
    owed += payment ? -cents : cents
    lines.push({ type: payment ? 'CREDIT' : 'DEBIT', posted, amount: `${payment ? '' : '-'}${(cents / 100).toFixed(2)}`,
      id: `Y${String(n).padStart(6, '0')}`, name: payment ? 'PAYMENT - THANK YOU' : `SHOP NUMBER ${n % 97}` })
  }
  return { file: cardOfx(lines, { balance: (-owed / 100).toFixed(2), on: lines.at(-1).posted }), owedCents: owed }
}

// A store card's CSV with debit and credit columns whose dates read either way (12/01/2026 is
// 1 December or 12 January): month/day puts both lines after a balance date of 30 November.
export const storeCsv = () => Buffer.from('Date,Description,Debit,Credit\r\n' +
  '12/01/2026,"GARDEN CENTRE, NORTH",40.00,\r\n' +
  '12/02/2026,PAYMENT RECEIVED,,15.00\r\n', 'utf8')

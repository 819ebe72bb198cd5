// The page's words: every catalog has the same messages with the same placeholders, and every
// message the document and the modules name; the program's codes and numbers worded in each
// language as it writes numbers; and the language a visit starts in.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';
import { chooseLanguage } from '../../web/app/language.js';
import { decisionOf, ruleOf, ruleRefusalOf } from '../../web/lib/reasons.js';
import { kRequests } from '../../web/program/requests.js';
import { kCatalogs, kWords } from './words.mjs';
import { kDescription, ruleWith } from './program.mjs';

const kWeb = new URL('../../web/', import.meta.url);

// A message's placeholders, with their formats, over all its forms: "share,percent".
function placeholders(message) {
    const forms = typeof message === 'string' ? [message] : Object.values(message);
    return [...new Set(forms.flatMap((form) => [...form.matchAll(/\{(\w+)(?:,\s*(\w+))?\}/g)]
        .map(([, name, format]) => (format ? `${name},${format}` : name))))].sort();
}

// Every file of the page's modules under `folder`.
function sources(folder = kWeb) {
    return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
        const url = new URL(entry.name + (entry.isDirectory() ? '/' : ''), folder);
        if (entry.isDirectory()) return sources(url);
        return entry.name.endsWith('.js') ? [readFileSync(url, 'utf8')] : [];
    });
}

test('every catalog has the messages of the English one, with the same placeholders', () => {
    const { en, ...others } = kCatalogs;
    assert.ok(Object.keys(others).length > 0, 'another language than English');
    for (const [code, catalog] of Object.entries(others)) {
        assert.ok(catalog.language && catalog.tag, `${code}: its name and tag`);
        assert.deepEqual(Object.keys(catalog.words).sort(), Object.keys(en.words).sort(),
            `${code}: its messages`);
        for (const [name, message] of Object.entries(en.words)) {
            assert.deepEqual(placeholders(catalog.words[name]), placeholders(message),
                `${code}: the placeholders of "${name}"`);
        }
    }
    // A message in forms has one for any other number, in every language.
    for (const [code, catalog] of Object.entries(kCatalogs)) {
        for (const [name, message] of Object.entries(catalog.words)) {
            if (typeof message !== 'string') assert.ok('other' in message, `${code}: ${name}`);
        }
    }
});

test('every message the document and the modules name is in the catalogs', () => {
    const html = readFileSync(new URL('index.html', kWeb), 'utf8');
    const named = [...html.matchAll(/data-words(?:-label)?="(\w+)"/g)].map((m) => m[1]);
    // Words named whole in the modules ({ words: 'name' ...} and store.say('name' ...)).
    for (const source of sources()) {
        for (const m of source.matchAll(/(?:words: |say\(|words: state\.playing \? )'([\w.]+)'/g)) {
            named.push(m[1]);
        }
    }
    assert.ok(named.length > 80, `${named.length} names found`);
    for (const name of new Set(named)) {
        assert.ok(name in kCatalogs.en.words, `"${name}" is in the catalogs`);
    }
});

// The codes the program's sources send the page, read from them: a missing word would stop the
// page drawing, and a word no code names is dead.
test('every code the program tells the page has its words, and every word a code', () => {
    const source = (path) => readFileSync(new URL(`../../${path}`, import.meta.url), 'utf8');
    const web = source('src/web/WebMain.cpp');
    const table = (name) => [...web.match(new RegExp(`${name}\\[\\] = \\{([^}]*)\\}`))[1]
        .matchAll(/"(\w+)"/g)].map((m) => m[1]);
    // The reader's and the demo's refusals, but for the values that are no refusal.
    const refusals = [...table('kBmpRefusalCodes'), ...table('kPictureRefusalCodes'),
        ...[...web.matchAll(/"(decoder\w+)"/g)].map((m) => m[1])]
        .filter((code) => !['read', 'shown', 'bmp'].includes(code));
    const kindCode = source('src/convert/Prepare.cpp').match(/KindCode\(Kind k\) \{([^]*?)\n\}/)[1];
    const kinds = [...kindCode.matchAll(/return "(\w+)";/g)].map((m) => m[1]);
    const rules = [...web.matchAll(/set\("code", std::string\("(\w+)"\)\)/g)].map((m) => m[1]);
    assert.ok(refusals.length > 20 && kinds.length > 4 && rules.length === 3,
        `${refusals.length} refusals, ${kinds.length} kinds, ${rules.length} rule refusals`);
    const { words } = kCatalogs.en;
    for (const code of refusals) assert.ok(`open.${code}` in words, `open.${code}`);
    for (const kind of kinds) assert.ok(`kind.${kind}` in words, `kind.${kind}`);
    for (const code of rules) assert.ok(kWords.en.say(ruleRefusalOf({ code, parameter: 'share' })));
    for (const request of [...Object.keys(kRequests), 'message']) {
        assert.ok(`doing.${request}` in words, `doing.${request}`);
    }
    // The page names two reasons of its own: a file it cannot read, or read again.
    const named = new Set([...refusals, 'notRead', 'gone']);
    for (const name of Object.keys(words).filter((n) => n.startsWith('open.'))) {
        assert.ok(named.has(name.slice('open.'.length)), `${name} is named by a code`);
    }
});

// The rule's decisions, from the numbers the program gives, in both languages: the rule's share,
// the divisor as a part of the picture (in words up to a tenth), plurals, and numbers as each
// language writes them.
test('the program\'s decisions in words', () => {
    const { statuses } = kDescription;
    const region = (decided, more = {}) => ({ decided, status: 3, area: 256, classTenths: 0,
        made: 4, ...more });
    const cases = [
        [region('split'), ruleWith({ share: 95, divisor: 8 }),
            'no class reaches 95%: split into four',
            'nenhuma classe chega a 95%: dividida em quatro'],
        [region('share', { status: 1, area: 1024, classTenths: 959 }),
            ruleWith({ share: 95, divisor: 8 }),
            'green 95.9% of 1,024 pixels: a GREEN region',
            'verde: 95,9% de 1.024 pixels: uma região GREEN'],
        [region('share', { status: 0, area: 1, classTenths: 1000 }),
            ruleWith({ share: 100, divisor: 8 }),
            'red 100.0% of 1 pixel: a RED region',
            'vermelho: 100,0% de 1 pixel: uma região RED'],
        [region('narrow'), ruleWith({ share: 95, divisor: 8 }),
            'no class reaches 95%; not split further: its quadrants would be narrower than an ' +
            'eighth of the picture',
            'nenhuma classe chega a 95%; não é mais dividida: seus quadrantes seriam mais ' +
            'estreitos que um oitavo da imagem'],
        [region('narrow', { area: 0 }), ruleWith({ share: 75, divisor: 16 }),
            'it has no pixels, so no class reaches 75%; not split further: its quadrants would ' +
            'be narrower than 1/16 of the picture',
            'não tem pixels, então nenhuma classe chega a 75%; não é mais dividida: seus ' +
            'quadrantes seriam mais estreitos que 1/16 da imagem'],
        [region('some', { made: 2 }), ruleWith({ share: 95, divisor: 3 }),
            'no class reaches 95%: split into four, of which 2 are not made, being narrower ' +
            'than a third of the picture',
            'nenhuma classe chega a 95%: dividida em quatro quadrantes, dos quais 2 não são ' +
            'criados, por serem mais estreitos que um terço da imagem'],
        [region('some', { made: 3 }), ruleWith({ share: 95, divisor: 8 }),
            'no class reaches 95%: split into four, of which 1 is not made, being narrower ' +
            'than an eighth of the picture',
            'nenhuma classe chega a 95%: dividida em quatro quadrantes, dos quais 1 não é ' +
            'criado, por ser mais estreito que um oitavo da imagem'],
        [region('small'), ruleWith({ share: 60, divisor: 64 }),
            'no class reaches 60%; not split further: it is under two pixels wide',
            'nenhuma classe chega a 60%; não é mais dividida: tem menos de dois pixels de ' +
            'largura'],
        // By the tests of luminance: its numbers in grey levels, to the hundredth.
        [region('flat', { status: 5, luminance: { least: 10000, most: 12000, mean: 11000,
            deviation: 1000 } }), ruleWith({ predicate: 'range' }),
            'luminance from 100.00 to 120.00, a range of 20.00, at most 20: a uniform region ' +
            '(FLAT)',
            'luminância de 100,00 a 120,00, uma amplitude de 20,00, no máximo 20: uma região ' +
            'uniforme (FLAT)'],
        [region('split', { luminance: { least: 0, most: 25500, mean: 12345, deviation: 1001 } }),
            ruleWith({ predicate: 'deviation' }),
            'mean luminance 123.45, standard deviation 10.01, more than 10: split into four',
            'luminância média 123,45, desvio padrão 10,01, mais que 10: dividida em quatro'],
        [region('narrow', { luminance: { least: 5, most: 2600, mean: 800, deviation: 300 } }),
            ruleWith({ predicate: 'range', range: 25, divisor: 3 }),
            'luminance from 0.05 to 26.00, a range of 25.95, more than 25; not split further: ' +
            'its quadrants would be narrower than a third of the picture',
            'luminância de 0,05 a 26,00, uma amplitude de 25,95, mais que 25; não é mais ' +
            'dividida: seus quadrantes seriam mais estreitos que um terço da imagem'],
        [region('small', { area: 0 }), ruleWith({ predicate: 'deviation' }),
            'it has no pixels to test; not split further: it is under two pixels wide',
            'não tem pixels para testar; não é mais dividida: tem menos de dois pixels de ' +
            'largura'],
    ];
    for (const [r, rule, english, portuguese] of cases) {
        const said = decisionOf(r, rule, statuses);
        assert.equal(kWords.en.say(said), english);
        assert.equal(kWords.pt.say(said), portuguese);
    }
});

test('a rule the lab refuses, in words', () => {
    const cases = [
        [ruleWith({ share: 49, divisor: 8 }),
            { code: 'range', parameter: 'share', least: 50, most: 100 },
            '49% and 1/8: the share is a whole number from 50% to 100%.',
            '49% e 1/8: a proporção é um número inteiro de 50% a 100%.'],
        [ruleWith({ share: 95, divisor: 64 }), { code: 'tooFine', width: 1, divisor: 64 },
            '95% and 1/64: a picture 1 pixel wide cannot be split into regions of 1/64 of its ' +
            'width: that needs a picture at least 128 pixels wide.',
            '95% e 1/64: uma imagem de 1 pixel de largura não pode ser dividida em regiões de ' +
            '1/64 da sua largura: isso exige uma imagem de pelo menos 128 pixels de largura.'],
        [ruleWith({ share: 95, divisor: 8 }), { code: 'noPicture' },
            '95% and 1/8: no picture is open.', '95% e 1/8: nenhuma imagem está aberta.'],
        // A test of luminance says its own number, not the share's.
        [ruleWith({ predicate: 'deviation', deviation: 129, divisor: 8 }),
            { code: 'range', parameter: 'deviation', least: 0, most: 128 },
            'σ at most 129 and 1/8: the deviation is a whole number from 0 to 128.',
            'σ no máximo 129 e 1/8: o desvio é um número inteiro de 0 a 128.'],
        [ruleWith({ predicate: 'median' }), { code: 'range', parameter: 'predicate', least: 0,
            most: 2, choices: ['share', 'range', 'deviation'] },
            '1/8: the test is one of share, range, and deviation.',
            '1/8: o teste é um de proporção, amplitude e desvio.'],
    ];
    for (const [rule, why, english, portuguese] of cases) {
        const said = { words: 'refused', values: { rule: ruleOf(rule, kDescription.parameters),
            why: ruleRefusalOf(why) } };
        assert.equal(kWords.en.say(said), english);
        assert.equal(kWords.pt.say(said), portuguese);
    }
});

test('the language a visit starts in', () => {
    const available = ['en', 'pt'];
    for (const [candidates, code] of [
        [['pt-BR', 'en'], 'pt'], [['PT'], 'pt'], [['pt-PT'], 'pt'], [['fr-FR', 'pt'], 'pt'],
        [['en-GB', 'pt-BR'], 'en'], [['de', 'fr'], 'en'], [[], 'en'],
        // The address's, then the one remembered, then the browser's.
        [['en', 'pt', 'pt-BR'], 'en'], [[null, 'pt', 'en-US'], 'pt'], [['', null, 'pt'], 'pt'],
        [['xx', null, 'pt'], 'pt'],
    ]) {
        assert.equal(chooseLanguage(candidates, available), code, candidates.join(' '));
    }
});

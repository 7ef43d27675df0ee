'use strict';
// The identity service and the core API of the cloud account, for the cloud
// tests. Node's standard library only.
//
// Options (command line, --name=value):
//   --host=127.0.0.1 --port=0   (0: any free port; the chosen one is reported)
//   --key=FILE --cert=FILE      serve the services over https with this PEM key
//                               and certificate (else http)
//   --agent-domain=... --agent-port=N --agent-path=...
//                               where the remote-access record sends a cloud
//                               device's link (default: agent.example.test,
//                               443, /agent/socket.io)
// The OAuth client it accepts comes from the environment, so that the secret
// shows in no process list: CLOUD_CLIENT_ID, CLOUD_CLIENT_SECRET,
// CLOUD_REDIRECT_URI; so does the link token of the remote-access record,
// CLOUD_AGENT_TOKEN (default "device-link-token").
//
// Two listeners: the services, and a second origin ("other") that stands for
// any foreign host a redirect might lead to.
//   /identity/oauth2/authorize        GET  -> 302 to the redirect address with code and state
//                                          (with "authorize-page" on: a page whose script
//                                          goes on to /identity/oauth2/approve)
//   /identity/oauth2/approve          GET  -> 302 to the redirect address of that page
//   /identity/oauth2/token            POST the code exchange (PKCE checked, codes single-use)
//   /identity/oauth2/token/refresh    POST the refresh form, fields checked in order
//   /identity/oauth2/token/signout    GET  revokes the token
//   /core/V2/                         GET  the signed-in user
//   /core/V3/CloudControl/brief       GET  sites and devices
//   /core/V2/Devices/<uid>/PLD        GET  a device's remote-access record
//   /core/V2/Devices/<uid>            PUT  the device password (form)
//   /account/delete-account/          GET  the account-deletion page; its script goes to
//                                          the redirect_uri it was given
//   /ping                             GET  200, for tests that need a last request
// Core API calls need "Authorization: Bearer <token>" with a token that is
// known, not expired and not revoked; else 401.
//
// Standard output carries one JSON record a line; the first is
//   {"kind":"listening","port":N,"otherPort":M}
// then
//   {"kind":"request","seq":N,"listener":"main"|"other","route":"...","method":"...",
//    "path":"<as sent>","query":"<as sent>","params":[[k,v],...],"headers":{...},
//    "body":"...","form":[[k,v],...],"problems":["..."],"status":N,"issued":{...}}
//       written just before the reply goes out; "problems" lists every check that failed
//   {"kind":"held","seq":N,"route":"..."}      a request held by "hold"
//   {"kind":"done","id":ID}                   a command was carried out
// Standard input takes one JSON command a line, each with an "id":
//   {"cmd":"add-token","at":"...","rt":"...","expired":false}   known tokens
//   {"cmd":"expire","token":"..."}            the access token now gets 401
//   {"cmd":"script","route":"...","replies":[{"status":N,"body":"...",
//        "contentType":"...","location":"other"|"<url>","hang":true},...]}
//       the next requests of the route get these replies, in order, instead
//   {"cmd":"token-reply","contentType":"...","omitRt":true,"exp":N,"raw":"..."}
//       how token replies are written from now on (unset fields: defaults)
//   {"cmd":"hold","route":"...","count":N} / {"cmd":"release","route":"..."}
//       keep the route's requests (only the next N of them, with "count") unanswered
//       until released
//   {"cmd":"authorize-page","on":true}       answer authorize with a page, as a browser sees it
//   {"cmd":"summary","data":{"sites":[...]}}  the sites and devices from now on
// The server ends when its standard input closes.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const https = require('https');
const readline = require('readline');
const { parseOptions, record } = require('./peer');

const opt = parseOptions({ host: '127.0.0.1', port: '0', 'agent-domain': 'agent.example.test',
  'agent-port': '443', 'agent-path': '/agent/socket.io' });
const agentToken = process.env.CLOUD_AGENT_TOKEN || 'device-link-token';
const client = {
  id: process.env.CLOUD_CLIENT_ID || '',
  secret: process.env.CLOUD_CLIENT_SECRET || '',
  redirectUri: process.env.CLOUD_REDIRECT_URI || '',
};
const scopeItems = ['profile, ', 'devices, ', 'devices_control, ', 'wrbcloud_workers'];
const joinedScope = scopeItems.join(' ');
const refreshFields = ['grant_type', 'refresh_token', 'scope', 'client_id', 'client_secret',
  'redirect_uri'];
const exchangeFields = ['grant_type', 'code', 'redirect_uri', 'code_verifier', 'client_id',
  'client_secret'];

// --- state ------------------------------------------------------------------

const accessTokens = new Map(); // token -> 'valid' | 'expired' | 'revoked'
const refreshTokens = new Set();
const codes = new Map(); // code -> {challenge, redirectUri, used}
const scripts = new Map(); // route -> [reply]
const holds = new Map(); // route -> how many more requests to hold
const held = new Map(); // route -> [() => void]
const approvals = new Map(); // ticket -> redirect target
let authorizePage = false;
const defaultTokenReply = { contentType: 'application/json; charset=utf-8', omitRt: false,
  exp: 3600, raw: null };
let tokenReply = { ...defaultTokenReply };
let seq = 0;
let minted = 0;
let otherPort = 0;

function mint(prefix) {
  minted += 1;
  return prefix + '-' + minted + '-' + crypto.randomBytes(4).toString('hex');
}

// --- replies ----------------------------------------------------------------

function envelope(status, data, errors) {
  return {
    $metadata: { status, msg: status === 200 ? 'OK' : 'Error', resource: 'test', method: 'GET',
      environment: 'test', name: 'core', version: '2', date: '2026-01-01T00:00:00Z' },
    data,
    errors: errors || [],
  };
}

function unauthorisedBody() {
  return JSON.stringify(envelope(401, null, [{ code: 'E_UNAUTHORIZED', statusCode: 401,
    name: 'Unauthorized', text: 'Unauthorized', message: 'The token is not valid', stack: null }]));
}

const userData = { user: { uid: 'user-1', firstName: 'Ada', lastName: 'Lovell',
  displayName: 'Ada L', email: 'ada@example.test', pictureUrl: null, role: 'admin' } };

let summaryData = { sites: [{
  guid: 'g-site-1', uid: 'site-1', name: 'Stage', color: '#ff0000', icon: 'star',
  licenseUid: 'lic-1', ownerUid: 'user-1', isMine: true, permissions: {}, license: null,
  devices: [{
    uid: 'd-1', guid: 'g-d-1', siteUid: 'site-1', serial: '9001', deviceUid: 'dev-9001',
    firmware: { version: '1.2.3', versionInt: 10203, bcd: 66051, date: null },
    typeId: 12, typeName: 'Mero2A', name: 'Roof', lastTcpPingDate: null, lastUdpPingDate: null,
    icon: null,
    geolocation: { city: null, country: null, countryCode: null, lat: null, lon: null,
      query: null, region: null, status: null },
    endpoint: { defaultProtocol: 'tcp', tcp: { hostname: 'relay.example.test', port: 7000,
      isTgn: false }, udp: { hostname: 'relay.example.test', port: 7001, isTgn: false } },
    connectivityState: 1, deviceState: 2,
  }],
}] };

function instanceData(uid) {
  return {
    location: { continent: 'Europe', continentCode: 'EU', country: 'Testland',
      countryCode: 'TL', region: 'T', regionName: 'Test', city: null, lat: 1.5, lon: 2.5 },
    canBeUsed: true, websocketDomain: opt['agent-domain'], websocketHost: 'agent-host',
    websocketPort: Number(opt['agent-port']), websocketPath: opt['agent-path'], uid,
    token: agentToken,
    userPermissions: ['read', 'ccRemote', null],
  };
}

function tokenReplyBody(at, rt) {
  if (tokenReply.raw !== null && tokenReply.raw !== undefined) {
    return tokenReply.raw;
  }
  const data = { at };
  if (rt && !tokenReply.omitRt) {
    data.rt = rt;
  }
  data._id = 'user-1';
  data.type = 'bearer';
  data.exp = tokenReply.exp;
  return JSON.stringify({ data });
}

// --- request handling -------------------------------------------------------

function routeOf(listener, method, path) {
  if (listener === 'other') {
    return 'other';
  }
  const table = [
    ['GET', /^\/identity\/oauth2\/authorize$/, 'authorize'],
    ['GET', /^\/identity\/oauth2\/approve$/, 'approve'],
    ['GET', /^\/account\/delete-account\/$/, 'deleteAccount'],
    ['POST', /^\/identity\/oauth2\/token$/, 'token'],
    ['POST', /^\/identity\/oauth2\/token\/refresh$/, 'refresh'],
    ['GET', /^\/identity\/oauth2\/token\/signout$/, 'signout'],
    ['GET', /^\/core\/V2\/$/, 'userInfo'],
    ['GET', /^\/core\/V3\/CloudControl\/brief$/, 'summary'],
    ['GET', /^\/core\/V2\/Devices\/[^/]+\/PLD$/, 'instance'],
    ['PUT', /^\/core\/V2\/Devices\/[^/]+$/, 'device'],
    ['GET', /^\/ping$/, 'ping'],
  ];
  for (const [m, re, name] of table) {
    if (m === method && re.test(path)) {
      return name;
    }
  }
  return 'unknown';
}

function pairs(text) {
  return Array.from(new URLSearchParams(text).entries());
}

function expectFields(problems, form, names) {
  const got = form.map(([k]) => k);
  if (JSON.stringify(got) !== JSON.stringify(names)) {
    problems.push('fields were ' + JSON.stringify(got) + ', expected ' + JSON.stringify(names));
  }
}

function value(list, key) {
  const found = list.find(([k]) => k === key);
  return found ? found[1] : undefined;
}

function expectValue(problems, list, key, expected) {
  const got = value(list, key);
  if (got !== expected) {
    problems.push(key + ' was ' + JSON.stringify(got) + ', expected ' + JSON.stringify(expected));
  }
}

function base64url(buffer) {
  return buffer.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function bearerProblem(headers) {
  const m = /^Bearer (.+)$/.exec(headers.authorization || '');
  if (!m) {
    return 'no bearer token';
  }
  const state = accessTokens.get(m[1]);
  if (state !== 'valid') {
    return 'token ' + (state || 'unknown');
  }
  return null;
}

// The normal reply of a route: {status, body, contentType, headers, issued}.
function answer(route, req, ctx) {
  const { problems, params, form } = ctx;
  const json = (status, body) => ({ status, body: JSON.stringify(body),
    contentType: 'application/json; charset=utf-8' });
  switch (route) {
    case 'authorize': {
      expectValue(problems, params, 'response_type', 'code');
      expectValue(problems, params, 'client_id', client.id);
      expectValue(problems, params, 'redirect_uri', client.redirectUri);
      expectValue(problems, params, 'code_challenge_method', 'S256');
      expectValue(problems, params, 'scope', joinedScope);
      const challenge = value(params, 'code_challenge') || '';
      if (!/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
        problems.push('code_challenge is not base64url of 32 bytes');
      }
      const state = value(params, 'state');
      if (!state) {
        problems.push('no state');
      }
      if (value(params, 'client_id') !== client.id ||
          value(params, 'redirect_uri') !== client.redirectUri) {
        return json(400, { error: 'invalid_request' });
      }
      const target = new URL(client.redirectUri);
      if (problems.length > 0) {
        target.searchParams.set('error', 'invalid_request');
      } else {
        const code = mint('code');
        codes.set(code, { challenge, redirectUri: client.redirectUri, used: false });
        target.searchParams.set('code', code);
        ctx.issued = { code };
      }
      if (state) {
        target.searchParams.set('state', state);
      }
      if (authorizePage) {
        const ticket = mint('ticket');
        approvals.set(ticket, target.toString());
        const next = '/identity/oauth2/approve?ticket=' + encodeURIComponent(ticket);
        return { status: 200, contentType: 'text/html; charset=utf-8',
          body: '<!doctype html><html><head><title>Sign in</title></head><body>' +
            '<p id="who">Signing in</p><script>setTimeout(function () {' +
            ' window.location.href = ' + JSON.stringify(next) + '; }, 50);</script>' +
            '</body></html>' };
      }
      return { status: 302, body: '', headers: { location: target.toString() } };
    }
    case 'approve': {
      const target = approvals.get(value(params, 'ticket'));
      if (!target) {
        problems.push('unknown ticket');
        return json(400, { error: 'invalid_request' });
      }
      approvals.delete(value(params, 'ticket'));
      return { status: 302, body: '', headers: { location: target } };
    }
    case 'deleteAccount': {
      expectValue(problems, params, 'client_id', client.id);
      expectValue(problems, params, 'redirect_uri', client.redirectUri);
      if (!accessTokens.has(value(params, 'token'))) {
        problems.push('unknown token');
      }
      const back = value(params, 'redirect_uri') === client.redirectUri ? client.redirectUri : '/';
      return { status: 200, contentType: 'text/html; charset=utf-8',
        body: '<!doctype html><html><body><p>Account deleted</p><script>setTimeout(function () {' +
          ' window.location.href = ' + JSON.stringify(back + '?deleted=1') + '; }, 50);' +
          '</script></body></html>' };
    }
    case 'token': {
      expectFields(problems, form, exchangeFields);
      expectValue(problems, form, 'grant_type', 'authorization_code');
      expectValue(problems, form, 'redirect_uri', client.redirectUri);
      expectValue(problems, form, 'client_id', client.id);
      expectValue(problems, form, 'client_secret', client.secret);
      const code = codes.get(value(form, 'code'));
      if (!code) {
        problems.push('unknown code');
      } else {
        if (code.used) {
          problems.push('code used before');
        }
        code.used = true;
        const verifier = value(form, 'code_verifier') || '';
        const digest = base64url(crypto.createHash('sha256').update(verifier).digest());
        if (digest !== code.challenge) {
          problems.push('code_verifier does not match the code_challenge');
        }
      }
      if (problems.length > 0) {
        return json(400, { error: 'invalid_grant', error_description: problems.join('; ') });
      }
      const at = mint('at');
      const rt = mint('rt');
      accessTokens.set(at, 'valid');
      refreshTokens.add(rt);
      ctx.issued = { at, rt: tokenReply.omitRt ? null : rt };
      return { status: 200, body: tokenReplyBody(at, rt), contentType: tokenReply.contentType };
    }
    case 'refresh': {
      expectFields(problems, form, refreshFields);
      expectValue(problems, form, 'grant_type', 'authorization_code');
      expectValue(problems, form, 'scope', joinedScope);
      expectValue(problems, form, 'client_id', client.id);
      expectValue(problems, form, 'client_secret', client.secret);
      expectValue(problems, form, 'redirect_uri', client.redirectUri);
      if (!/^application\/x-www-form-urlencoded/.test(req.headers['content-type'] || '')) {
        problems.push('not a form');
      }
      if (req.headers.authorization) {
        problems.push('a refresh carries no bearer token');
      }
      const old = value(form, 'refresh_token');
      if (!refreshTokens.has(old)) {
        problems.push('unknown refresh token');
      }
      if (problems.length > 0) {
        return json(400, { error: 'invalid_grant', error_description: problems.join('; ') });
      }
      const at = mint('at');
      accessTokens.set(at, 'valid');
      let rt = null;
      if (!tokenReply.omitRt) {
        rt = mint('rt');
        refreshTokens.add(rt);
        refreshTokens.delete(old);
      }
      ctx.issued = { at, rt };
      return { status: 200, body: tokenReplyBody(at, rt), contentType: tokenReply.contentType };
    }
    case 'signout': {
      expectValue(problems, params, 'client_id', client.id);
      expectValue(problems, params, 'redirect_uri', client.redirectUri);
      expectValue(problems, params, 'response_type', 'code');
      const scopes = params.filter(([k]) => k === 'scope').map(([, v]) => v);
      if (JSON.stringify(scopes) !== JSON.stringify(scopeItems)) {
        problems.push('scope items were ' + JSON.stringify(scopes));
      }
      if (!/^[0-9]+$/.test(value(params, 'state') || '')) {
        problems.push('state is not a number');
      }
      const token = value(params, 'token');
      if (accessTokens.has(token)) {
        accessTokens.set(token, 'revoked');
      } else {
        problems.push('unknown token');
      }
      return json(200, { data: { signedOut: true } });
    }
    case 'userInfo':
    case 'summary':
    case 'instance':
    case 'device': {
      const refused = bearerProblem(req.headers);
      if (refused) {
        problems.push(refused);
        return { status: 401, body: unauthorisedBody(), contentType: 'application/json' };
      }
      if (route === 'userInfo') {
        return json(200, envelope(200, userData));
      }
      if (route === 'summary') {
        return json(200, envelope(200, summaryData));
      }
      const segment = ctx.path.split('/')[4];
      ctx.uid = decodeURIComponent(segment);
      if (route === 'instance') {
        return json(200, envelope(200, instanceData(ctx.uid)));
      }
      if (!/^application\/x-www-form-urlencoded/.test(req.headers['content-type'] || '')) {
        problems.push('not a form');
      }
      return json(200, envelope(200, { uid: ctx.uid }));
    }
    case 'ping':
      return json(200, { pong: true });
    case 'other':
      return json(200, { other: true });
    default:
      problems.push('unknown route');
      return json(404, { error: 'not found' });
  }
}

function handle(listener, req, res, body) {
  const [path, query = ''] = req.url.split(/\?(.*)/s);
  const route = routeOf(listener, req.method, path);
  const ctx = {
    path,
    problems: [],
    params: pairs(query),
    form: /^application\/x-www-form-urlencoded/.test(req.headers['content-type'] || '')
      ? pairs(body) : null,
    issued: undefined,
    uid: undefined,
  };
  seq += 1;
  const entry = {
    kind: 'request', seq, listener, route, method: req.method, path, query,
    params: ctx.params, headers: req.headers, body, form: ctx.form,
  };

  const reply = () => {
    const script = scripts.get(route);
    let out;
    if (script && script.length > 0) {
      const step = script.shift();
      if (step.hang) {
        entry.status = null;
        entry.problems = ctx.problems;
        record(entry);
        return; // never answered; the client's time-out ends it
      }
      out = { status: step.status || 200, body: step.body || '', contentType: step.contentType,
        headers: {} };
      if (step.location) {
        out.headers.location = step.location === 'other'
          ? 'http://127.0.0.1:' + otherPort + '/stolen' : step.location;
      }
      entry.scripted = true;
    } else {
      out = answer(route, req, ctx);
    }
    const headers = { ...(out.headers || {}) };
    if (out.contentType) {
      headers['content-type'] = out.contentType;
    }
    headers['content-length'] = Buffer.byteLength(out.body);
    entry.status = out.status;
    entry.problems = ctx.problems;
    if (ctx.issued) {
      entry.issued = ctx.issued;
    }
    if (ctx.uid !== undefined) {
      entry.uid = ctx.uid;
    }
    // Recorded before the reply goes out, so that a client that has the
    // reply can already read the record.
    record(entry);
    res.writeHead(out.status, headers);
    res.end(out.body);
  };

  if (holds.has(route)) {
    const left = holds.get(route) - 1;
    if (left > 0) {
      holds.set(route, left);
    } else {
      holds.delete(route);
    }
    record({ kind: 'held', seq, route });
    if (!held.has(route)) {
      held.set(route, []);
    }
    held.get(route).push(reply);
  } else {
    reply();
  }
}

function serve(listener, tls) {
  const onRequest = (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => handle(listener, req, res, Buffer.concat(chunks).toString('utf8')));
  };
  return tls ? https.createServer(tls, onRequest) : http.createServer(onRequest);
}

// --- commands ---------------------------------------------------------------

function command(cmd) {
  switch (cmd.cmd) {
    case 'add-token':
      if (cmd.at) {
        accessTokens.set(cmd.at, cmd.expired ? 'expired' : 'valid');
      }
      if (cmd.rt) {
        refreshTokens.add(cmd.rt);
      }
      break;
    case 'expire':
      if (accessTokens.has(cmd.token)) {
        accessTokens.set(cmd.token, 'expired');
      }
      break;
    case 'script':
      scripts.set(cmd.route, (scripts.get(cmd.route) || []).concat(cmd.replies || []));
      break;
    case 'token-reply':
      tokenReply = { ...defaultTokenReply };
      for (const key of Object.keys(defaultTokenReply)) {
        if (cmd[key] !== undefined) {
          tokenReply[key] = cmd[key];
        }
      }
      break;
    case 'hold':
      holds.set(cmd.route, cmd.count === undefined ? Infinity : cmd.count);
      break;
    case 'authorize-page':
      authorizePage = Boolean(cmd.on);
      break;
    case 'summary':
      summaryData = cmd.data;
      break;
    case 'release': {
      holds.delete(cmd.route);
      const waiting = held.get(cmd.route) || [];
      held.delete(cmd.route);
      for (const reply of waiting) {
        reply();
      }
      break;
    }
    default:
      throw new Error('unknown command ' + cmd.cmd);
  }
  record({ kind: 'done', id: cmd.id });
}

const main = serve('main', opt.key
  ? { key: fs.readFileSync(opt.key), cert: fs.readFileSync(opt.cert) } : null);
const other = serve('other', null);
main.keepAliveTimeout = 30000;
other.listen(0, opt.host, () => {
  otherPort = other.address().port;
  main.listen(Number(opt.port), opt.host, () => {
    record({ kind: 'listening', port: main.address().port, otherPort });
  });
});

const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  if (line.trim() !== '') {
    command(JSON.parse(line));
  }
});
input.on('close', () => process.exit(0));

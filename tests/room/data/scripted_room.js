// A media room written in JS for the bridge's own tests: it answers the calls the bridge makes and, once
// connected, plays a fixed sequence of room events (reconnecting, attempting, reconnected), so the bridge's
// carrying of calls, events, participants and frames is seen. It stands in for the media client itself:
// the device tests run the bundled client instead (loopback_media_server.js).
(function () {
  const opened = {};
  async function open(kind, defaults, options) {
    if (opened[kind]) { opened[kind].stop(); delete opened[kind]; }
    const LK = window.LivekitClient;
    const merged = Object.assign({}, defaults, options || {});
    const track = kind === 'camera' ? await LK.createLocalVideoTrack(merged) : await LK.createLocalAudioTrack(merged);
    opened[kind] = track;
  }
  function close(kind) {
    if (opened[kind]) { opened[kind].stop(); delete opened[kind]; }
  }
  function publication(owner, source, kind, track) {
    return { source: source, kind: kind, trackSid: 'TR_' + owner + '_' + source, track: track, isMuted: false };
  }
  function paintedTrack(color) {
    const canvas = document.createElement('canvas');
    canvas.width = 160; canvas.height = 90;
    const ctx = canvas.getContext('2d');
    const stream = canvas.captureStream(10);
    setInterval(() => { ctx.fillStyle = color; ctx.fillRect(0, 0, 160, 90); }, 50);
    const mst = stream.getVideoTracks()[0];
    return {
      attach: (el) => { el.srcObject = new MediaStream([mst]); el.play(); return el; },
      detach: (el) => { el.srcObject = null; }
    };
  }
  class Participant {
    constructor(identity, name) {
      this.identity = identity; this.name = name; this.sid = 'PA_' + identity;
      this.isSpeaking = false; this.connectionQuality = 'unknown'; this.trackPublications = new Map();
    }
    getTrackPublication(source) {
      for (const pub of this.trackPublications.values()) if (pub.source === source) return pub;
      return undefined;
    }
    toggle(source, kind, on, track) {
      if (on) this.trackPublications.set(source, publication(this.identity || 'local', source, kind, track));
      else this.trackPublications.delete(source);
    }
  }
  window.OrvScriptedRoom = class {
    constructor(options) {
      this.options = options;
      this.handlers = {};
      this.remoteParticipants = new Map();
      this.localParticipant = new Participant('', '');
      const room = this;
      const lp = this.localParticipant;
      lp.setMicrophoneEnabled = async (on, o) => {
        if (on) await open('mic', room.options.audioCaptureDefaults, o); else close('mic');
        lp.toggle('microphone', 'audio', on, {});
        room.emit('localTrackPublished');
      };
      lp.setCameraEnabled = async (on, o) => {
        if (on) await open('camera', room.options.videoCaptureDefaults, o); else close('camera');
        lp.toggle('camera', 'video', on, paintedTrack('#ff0000'));
        room.emit('localTrackPublished');
      };
      lp.setScreenShareEnabled = async (on, o) => {
        if (on && !(o && o.resolution && o.resolution.frameRate === 15)) throw new Error('bad share options');
        lp.toggle('screen_share', 'video', on, paintedTrack('#0000ff'));
        room.emit('localTrackPublished');
      };
    }
    on(name, fn) { (this.handlers[name] = this.handlers[name] || []).push(fn); return this; }
    emit(name, ...args) { (this.handlers[name] || []).slice().forEach((fn) => fn(...args)); }
    removeAllListeners() { this.handlers = {}; }
    async connect(url, token) {
      if (token !== 'tok') throw new Error('bad token');
      const lp = this.localParticipant;
      // What the room was made with comes back in the local participant's fields.
      lp.identity = 'me';
      lp.name = 'lk ' + (window.LivekitClient ? window.LivekitClient.version : 'missing');
      lp.sid = [this.options.videoCaptureDefaults.facingMode, this.options.audioCaptureDefaults.echoCancellation,
                this.options.publishDefaults.videoCodec, this.options.adaptiveStream, this.options.dynacast].join('|');
      lp.connectionQuality = 'excellent';
      const steps = [
        () => { const p = new Participant('ann', 'Ann'); p.isSpeaking = true; p.connectionQuality = 'poor';
                p.toggle('camera', 'video', true, paintedTrack('#00ff00'));
                this.remoteParticipants.set('ann', p); this.emit('participantConnected', p); },
        () => this.emit('reconnecting'),
        () => this.emit('signalReconnecting'),
        () => this.emit('reconnected'),
      ];
      steps.forEach((step, i) => setTimeout(step, 30 * (i + 1)));
    }
    async disconnect() {
      if (this.gone) return;
      this.gone = true;
      this.emit('disconnected', window.LivekitClient.DisconnectReason.CLIENT_INITIATED);
    }
  };
})();
